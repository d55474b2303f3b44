# The folder "licences" beside the executable: the licence text of every
# component the licences window names (ui::dialogues::notices(), by file
# name), taken from the Debian packages' copyright files and the fonts'
# licence files. Made in the build folder at configure time and installed
# beside the installed executable.
set(KELVARO_LICENCES_DIR ${PROJECT_BINARY_DIR}/licences)
set(kelvaro_licence_sources
  SDL2.txt /usr/share/doc/libsdl2-2.0-0/copyright
  libepoxy.txt /usr/share/doc/libepoxy0/copyright
  imgui.txt /usr/share/doc/libimgui-dev/copyright
  freetype.txt /usr/share/doc/libfreetype6/copyright
  harfbuzz.txt /usr/share/doc/libharfbuzz0b/copyright
  fontconfig.txt /usr/share/doc/libfontconfig1/copyright
  icu.txt /usr/share/doc/libicu72/copyright
  curl.txt /usr/share/doc/libcurl4/copyright
  openssl.txt /usr/share/doc/libssl3/copyright
  rtmidi.txt /usr/share/doc/librtmidi6/copyright
  libpulse.txt /usr/share/doc/libpulse0/copyright
  libarchive.txt /usr/share/doc/libarchive13/copyright
  libx11.txt /usr/share/doc/libx11-6/copyright
  kissfft.txt /usr/share/doc/libkissfft-float131/copyright
  spdlog.txt /usr/share/doc/libspdlog1.10/copyright
  fmt.txt /usr/share/doc/libfmt9/copyright
  nlohmann-json.txt /usr/share/doc/nlohmann-json3-dev/copyright
  glm.txt /usr/share/doc/libglm-dev/copyright
  tinygltf.txt /usr/share/doc/libtinygltf-dev/copyright
  stb.txt /usr/share/doc/libstb-dev/copyright
  libwebp.txt /usr/share/doc/libwebp7/copyright
  lucide.txt ${PROJECT_SOURCE_DIR}/assets/fonts/icones/LICENSE
  inter.txt /usr/share/doc/fonts-inter/copyright
  dejavu.txt /usr/share/doc/fonts-dejavu-core/copyright)
file(MAKE_DIRECTORY ${KELVARO_LICENCES_DIR})
while(kelvaro_licence_sources)
  list(POP_FRONT kelvaro_licence_sources name source)
  if(EXISTS ${source})
    configure_file(${source} ${KELVARO_LICENCES_DIR}/${name} COPYONLY)
  else()
    message(WARNING "licence text missing: ${source} (for licences/${name})")
  endif()
endwhile()

# The installed layout: the executable with "assets" and "licences" beside it.
install(TARGETS kelvaro RUNTIME DESTINATION . COMPONENT programme)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION assets COMPONENT programme)
install(DIRECTORY ${KELVARO_LICENCES_DIR}/ DESTINATION licences COMPONENT licences)
