# Runs at install time: the links that keep the program folder whole. Absolute, as links
# between top-level folders are; a tree under another root keeps the same texts.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" root "${root}")

function(sarvelon_install_link target name)
  set(path "${root}/${name}")
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(IS_SYMLINK "${path}")
    file(REMOVE "${path}")
  endif()
  file(CREATE_LINK "${target}" "${path}" SYMBOLIC)
  message(STATUS "Installing: ${path} -> ${target}")
endfunction()

sarvelon_install_link(/var/opt/sarvelon/KorvathDB opt/sarvelon/KorvathDB)
sarvelon_install_link(/etc/opt/sarvelon/ports opt/sarvelon/ports)
# Dangling until the administrator writes the file: the console then uses the SQLite files.
sarvelon_install_link(/etc/opt/sarvelon/engine.conf opt/sarvelon/engine.conf)
foreach(program sarvelon matrix-sim sarvelon-ports sarvelon-db)
  sarvelon_install_link(/opt/sarvelon/${program} usr/bin/${program})
endforeach()
