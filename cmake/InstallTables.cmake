# Runs at install time outside the package: what the package's postinst does on configure.
# This machine's copy (root "/", as root) gets the group sarvelon; a tree under another root
# belongs to the installing user and the user's group.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" root "${root}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

set(env)
if(NOT (root STREQUAL "" AND uid STREQUAL "0"))
  execute_process(COMMAND id -un OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND id -gn OUTPUT_VARIABLE group OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(env "SARVELON_ROOT=${root}" "SARVELON_OWNER=${user}" "SARVELON_GROUP=${group}")
endif()
message(STATUS "Installing: the delivered tables where absent in ${root}/var/opt/sarvelon/KorvathDB")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} sh "${SARVELON_POSTINST}" configure
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "writing the tables failed (${result})")
endif()
