# cmake -DSOURCE_DIR=<repository> -DOUT=<program folder>/guide -P MakeGuide.cmake
# The English guide is the README's text between <!-- guide --> and <!-- /guide -->, its
# pictures' paths taken from docs/ to the guide folder; the Chinese guide is docs/guide.zh.md
# as it is. The two and the pictures go to OUT.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "<!-- guide -->" begin)
string(FIND "${readme}" "<!-- /guide -->" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "README.md: the user guide's sections must stand between <!-- guide --> and <!-- /guide -->")
endif()
string(LENGTH "<!-- guide -->" marker)
math(EXPR begin "${begin} + ${marker}")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${readme}" ${begin} ${length} english)
string(REPLACE "](docs/images/" "](images/" english "${english}")

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/guide.en.md "${english}")
file(COPY ${SOURCE_DIR}/docs/guide.zh.md DESTINATION ${OUT})
file(COPY ${SOURCE_DIR}/docs/images DESTINATION ${OUT} FILES_MATCHING PATTERN "*.png")
