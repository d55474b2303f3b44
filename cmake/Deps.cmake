# Third-party libraries, all from Debian packages (scripts/setup installs them).
# Each becomes an imported target deps::NAME whose headers are SYSTEM, so that
# our warnings-as-errors never apply to them.
find_package(PkgConfig REQUIRED)

function(kelvaro_pkg name)
  pkg_check_modules(PKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(deps::${name} ALIAS PkgConfig::PKG_${name})
endfunction()

kelvaro_pkg(sdl2 sdl2)
kelvaro_pkg(epoxy epoxy)
kelvaro_pkg(imgui imgui)
kelvaro_pkg(webp libwebp)
kelvaro_pkg(freetype freetype2)
kelvaro_pkg(harfbuzz harfbuzz)
# Full Unicode case mapping (upper-cased scene words).
kelvaro_pkg(icu icu-uc)
kelvaro_pkg(fontconfig fontconfig)
kelvaro_pkg(curl libcurl)
kelvaro_pkg(openssl openssl)
kelvaro_pkg(rtmidi rtmidi)
kelvaro_pkg(pulse libpulse)
kelvaro_pkg(archive libarchive)
kelvaro_pkg(x11 x11)
kelvaro_pkg(kissfft kissfft-float)
kelvaro_pkg(spdlog spdlog)
kelvaro_pkg(nlohmann nlohmann_json)
kelvaro_pkg(glm glm)
find_package(TinyGLTF REQUIRED)
add_library(deps::tinygltf INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::tinygltf INTERFACE TinyGLTF::TinyGLTF)
# stb and the imgui back ends ship as headers under /usr/include.
add_library(deps::stb INTERFACE IMPORTED GLOBAL)
target_include_directories(deps::stb SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(PkgConfig::PKG_imgui INTERFACE deps::sdl2 deps::freetype ${CMAKE_DL_LIBS})

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)
