# Writes the nightly job and its systemd units under the install's prefix, at
# install time: they call the installed tool and job by their full paths, and
# `cmake --install --prefix` sets the prefix only then. Included by the
# install code of CMakeLists.txt, which sets kvmedic_source_dir.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(KVMEDIC_TOOL "${prefix}/bin/kvmedic")
set(KVMEDIC_NIGHTLY "${prefix}/lib/kvmedic/kvmedic-nightly")
set(KVMEDIC_DOC "${prefix}/share/doc/kvmedic")
set(destination "$ENV{DESTDIR}${prefix}")
set(packaging "${kvmedic_source_dir}/packaging")

foreach(file
    "kvmedic-nightly.in|lib/kvmedic/kvmedic-nightly|755"
    "kvmedic@.service.in|lib/systemd/system/kvmedic@.service|644"
    "kvmedic@.timer|lib/systemd/system/kvmedic@.timer|644")
  string(REPLACE "|" ";" parts "${file}")
  list(GET parts 0 source)
  list(GET parts 1 target)
  list(GET parts 2 mode)
  if(mode STREQUAL "755")
    set(permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                    WORLD_READ WORLD_EXECUTE)
  else()
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  message(STATUS "Installing: ${destination}/${target}")
  configure_file("${packaging}/${source}" "${destination}/${target}" @ONLY
                 FILE_PERMISSIONS ${permissions})
endforeach()
