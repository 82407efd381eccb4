# Turns the dialog bitmaps (src/ui/resources/bitmaps/<id>.bmp) into a source file of byte arrays,
# so the library carries its artwork without separate files.
function(orveka_embed_bitmaps out_file)
  set(folder "${PROJECT_SOURCE_DIR}/src/ui/resources/bitmaps")
  file(GLOB bitmaps CONFIGURE_DEPENDS "${folder}/*.bmp")
  list(SORT bitmaps)
  set(arrays "")
  set(cases "")
  foreach(bitmap IN LISTS bitmaps)
    get_filename_component(id "${bitmap}" NAME_WE)
    file(READ "${bitmap}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND arrays "const std::uint8_t kBitmap${id}[] = {\n${bytes}};\n")
    string(APPEND cases "    case ${id}: return kBitmap${id};\n")
  endforeach()
  set(content "// Generated from src/ui/resources/bitmaps by cmake/EmbedBitmaps.cmake; do not edit.
#include \"ui/resources/dialog_bitmaps.h\"

namespace orveka {
namespace {
${arrays}}  // namespace

std::span<const std::uint8_t> dialogBitmap(int id) {
  switch (id) {
${cases}    default: return {};
  }
}

}  // namespace orveka
")
  # Rewrite only on change, so an unchanged configure does not rebuild the file.
  if(EXISTS "${out_file}")
    file(READ "${out_file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${out_file}" "${content}")
endfunction()
