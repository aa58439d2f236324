# cmake -DSOURCE=doc/fotoren.1 -DVERSION=x.y.z -DOUTPUT=fotoren.1 -P man_page.cmake
# The man page with the program's version in its title line, where the source says "fotoren".
file(READ ${SOURCE} page)
string(REGEX MATCH "^\\.TH FOTOREN 1 [^ \n]+ fotoren " title "${page}")
if(NOT title)
  message(FATAL_ERROR "${SOURCE} does not start with '.TH FOTOREN 1 DATE fotoren ...'")
endif()
string(REGEX REPLACE " fotoren $" " \"fotoren ${VERSION}\" " versioned "${title}")
string(LENGTH "${title}" title_length)
string(SUBSTRING "${page}" ${title_length} -1 rest)
file(WRITE ${OUTPUT} "${versioned}${rest}")
