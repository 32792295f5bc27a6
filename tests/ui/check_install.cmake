# cmake -DBUILD_DIR=build -DPREFIX=folder -DPICTURE=file.png -P check_install.cmake
# Installs the build into PREFIX (emptied first) and checks that each file
# is where freedesktop.org and the FHS put it: programs, the import module,
# the message catalogues, desktop entry, AppStream description, icon theme
# sizes and scalable icon, man pages, licence. Then runs the installed
# terminal converter, which must find its module and its catalogues from
# where it was installed.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
  bin/pixolo
  bin/pixolo-convert
  share/applications/io.github.pixolo.Pixolo.desktop
  share/metainfo/io.github.pixolo.Pixolo.metainfo.xml
  share/man/man1/pixolo.1
  share/man/man1/pixolo-convert.1
  share/doc/pixolo/LICENSE
  share/icons/hicolor/scalable/apps/io.github.pixolo.Pixolo.svg)
foreach(language en es ja nl pt_BR)
  list(APPEND expected share/locale/${language}/LC_MESSAGES/pixolo.mo)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The desktop entry and the AppStream description are the translated ones.
file(READ ${PREFIX}/share/applications/io.github.pixolo.Pixolo.desktop desktop_entry)
file(READ ${PREFIX}/share/metainfo/io.github.pixolo.Pixolo.metainfo.xml metainfo)
if(NOT desktop_entry MATCHES "\nComment\\[es\\]=" OR NOT metainfo MATCHES "<summary xml:lang=\"nl\">")
  message(FATAL_ERROR "the desktop entry or the AppStream description is installed untranslated")
endif()

# One PNG per theme size, each as large as its folder says: the width and
# height are the big-endian words at bytes 16 and 20 of a PNG file.
foreach(size 16 24 32 48 64 128 256)
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/io.github.pixolo.Pixolo.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "icon not installed: ${icon}")
  endif()
  file(READ ${icon} signature LIMIT 8 HEX)
  file(READ ${icon} dimensions OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${dimensions} 0 8 width_hex)
  string(SUBSTRING ${dimensions} 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${icon}: not a ${size} x ${size} PNG (${width} x ${height})")
  endif()
endforeach()

# The AppStream tools read the tree as a software centre would: the
# description, the desktop entry it names and the icon that entry names.
execute_process(COMMAND appstreamcli validate-tree --no-net ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree: ${output}${errors}")
endif()

# The import module, in the pixolo folder of the library folder.
file(GLOB_RECURSE modules ${PREFIX}/lib*/pixolo/libpixolo-import.so)
if(NOT modules)
  message(FATAL_ERROR "the import module libpixolo-import.so is not installed")
endif()

# The installed converter imports a picture with its installed module...
set(converted ${PREFIX}/converted)
file(MAKE_DIRECTORY ${converted})
execute_process(COMMAND ${PREFIX}/bin/pixolo-convert --resize fit -o ${converted} ${PICTURE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
get_filename_component(base ${PICTURE} NAME_WE)
if(NOT result EQUAL 0 OR NOT EXISTS ${converted}/${base}.S60 OR NOT EXISTS ${converted}/${base}.S61)
  message(FATAL_ERROR "installed pixolo-convert --resize fit: ${result}\n${output}${errors}")
endif()

# ...and speaks from its installed catalogues (LANGUAGE counts only where
# the locale is not C, as for gettext).
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES LANG=en_US.UTF-8 LANGUAGE=es
                        ${PREFIX}/bin/pixolo-convert --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT help MATCHES "Uso: pixolo-convert")
  message(FATAL_ERROR "installed pixolo-convert does not find its Spanish catalogue:\n${help}${errors}")
endif()
