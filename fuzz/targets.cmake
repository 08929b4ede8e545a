# The fuzz targets and what each links, shared by the libFuzzer build (fuzz/) and by
# the replay of the seed corpora and the regression inputs in the test suite.
set(BEVEL_FUZZ_TARGETS
  color_dat pcol_dat load_font font_dir input_script driver_options font_names draw_text fnt_decode
  font_convert)

set(BEVEL_FUZZ_LIBS_color_dat bevel_toolkit)
set(BEVEL_FUZZ_LIBS_pcol_dat bevel_toolkit)
set(BEVEL_FUZZ_LIBS_load_font bevel_text)
set(BEVEL_FUZZ_LIBS_font_dir bevel_text)
set(BEVEL_FUZZ_LIBS_input_script bevel_kit)
set(BEVEL_FUZZ_LIBS_driver_options bevel_kit)
set(BEVEL_FUZZ_LIBS_font_names bevel_text)
set(BEVEL_FUZZ_LIBS_draw_text bevel_text)
set(BEVEL_FUZZ_LIBS_fnt_decode bevel_fntfile bevel_kit)
set(BEVEL_FUZZ_LIBS_font_convert bevel_fntfile bevel_kit)

# Adds the executable `exe` made of the target `name` and `driver_sources`.
function(bevel_add_fuzz_executable exe name)
  add_executable(${exe} ${BEVEL_SOURCE_ROOT}/fuzz/${name}.cpp ${ARGN})
  # The targets see their own headers, the font tools' (the .fnt codec and the
  # converter they drive), the kit's test interface and, for the input script's
  # target, the kit's reader of input scripts.
  bevel_include_root(${exe} fuzz fuzz tools common kit/input/input_script.h ${BEVEL_KIT_TEST_INTERFACE})
  target_link_libraries(${exe} PRIVATE ${BEVEL_FUZZ_LIBS_${name}})
  if(name STREQUAL "font_convert")
    pkg_check_modules(BEVEL_FUZZ_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    target_sources(${exe} PRIVATE ${BEVEL_SOURCE_ROOT}/tools/ftconvert.cpp)
    target_link_libraries(${exe} PRIVATE PkgConfig::BEVEL_FUZZ_FREETYPE)
  endif()
endfunction()
