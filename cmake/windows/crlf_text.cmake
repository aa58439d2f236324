# cmake -DSOURCE=... -DOUTPUT=... [-DBOM=ON] -P crlf_text.cmake: the text file with CRLF line
# ends, as Windows editors show them; BOM starts it with the UTF-8 byte order mark, by which
# Notepad knows UTF-8 text on any version of Windows.
file(READ ${SOURCE} content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
if(BOM)
  string(PREPEND content "\xEF\xBB\xBF")
endif()
file(WRITE ${OUTPUT} "${content}")
