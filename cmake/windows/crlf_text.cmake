# cmake -DSOURCE=... -DOUTPUT=... [-DBOM=ON] -P crlf_text.cmake: the text file with CRLF line
# ends, as Windows editors show them; BOM starts it with the UTF-8 byte order mark, by which
# Notepad knows UTF-8 text on any version of Windows.
file(READ ${SOURCE} content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
if(BOM)
  string(ASCII 239 187 191 bom)
  string(PREPEND content "${bom}")
endif()
file(WRITE ${OUTPUT} "${content}")
