# Builds the resource file: our own pictures from resources/pictures and the
# icon fonts that scripts/setup fetched into the font cache.
# The folder is remembered in the cache, so a re-run of CMake during a build
# finds the fonts again without the environment variable.
if(DEFINED ENV{KORLUMAX_FONT_CACHE})
  set(KORLUMAX_FONT_CACHE "$ENV{KORLUMAX_FONT_CACHE}" CACHE PATH "Icon font cache folder" FORCE)
elseif(NOT KORLUMAX_FONT_CACHE)
  set(KORLUMAX_FONT_CACHE "${CMAKE_SOURCE_DIR}/.cache/iconfonts" CACHE PATH "Icon font cache folder")
endif()
set(_fonts
  "FAS_REGULAR|node_modules/@fortawesome/fontawesome-free/webfonts/fa-regular-400.ttf"
  "FAS_SOLID|node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf"
  "FAS_REGULAR_BRANDS|node_modules/@fortawesome/fontawesome-free/webfonts/fa-brands-400.ttf"
  "MDI|node_modules/@mdi/font/fonts/materialdesignicons-webfont.ttf")

file(GLOB _pictures CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/pictures/*.svg ${CMAKE_SOURCE_DIR}/resources/pictures/*.png
  ${CMAKE_SOURCE_DIR}/resources/pictures/*.gif)
set(_qrc "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(_p IN LISTS _pictures)
  get_filename_component(_name ${_p} NAME)
  string(APPEND _qrc "    <file alias=\"pictures/${_name}\">${_p}</file>\n")
endforeach()
foreach(_f IN LISTS _fonts)
  string(REPLACE "|" ";" _pair "${_f}")
  list(GET _pair 0 _alias)
  list(GET _pair 1 _rel)
  if(EXISTS "${KORLUMAX_FONT_CACHE}/${_rel}")
    string(APPEND _qrc "    <file alias=\"fonts/${_alias}\">${KORLUMAX_FONT_CACHE}/${_rel}</file>\n")
  else()
    message(WARNING "Icon font ${_alias} missing from ${KORLUMAX_FONT_CACHE}: run scripts/setup")
  endif()
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/korlumax.qrc CONTENT "${_qrc}")
set(KORLUMAX_QRC ${CMAKE_BINARY_DIR}/korlumax.qrc)
