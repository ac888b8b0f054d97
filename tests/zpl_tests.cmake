# ZPL for label printers. Graphics and barcodes are checked with an
# independent ZPL renderer, zpl-renderer-js under Node (scripts/setup installs
# it into the user's cache folder), and zbarimg; raw jobs go through a private
# CUPS scheduler to a printer listening on 127.0.0.1.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_cache "$ENV{XDG_CACHE_HOME}")
else()
  set(_cache "$ENV{HOME}/.cache")
endif()
set(LARKSPAN_ZPL_RENDERER_DIR "${_cache}/larkspan/zpl-renderer-js-3.4.0" CACHE PATH
  "Where scripts/setup installs zpl-renderer-js")

add_library(larkspan_zpl_render_support STATIC zpl_render_support.cpp zpl_render_support.h)
target_include_directories(larkspan_zpl_render_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(larkspan_zpl_render_support PUBLIC Qt6::Gui)
target_compile_definitions(larkspan_zpl_render_support PRIVATE
  ZPL_RENDER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/zpl_render.js"
  ZPL_RENDERER_PACKAGE="${LARKSPAN_ZPL_RENDERER_DIR}/node_modules/zpl-renderer-js")

larkspan_add_test(zpl_tests zpl_graphic_test.cpp zpl_barcode_test.cpp zpl_ink_test.cpp)
target_link_libraries(zpl_tests PRIVATE larkspan_zpl_render_support)

larkspan_add_test(raw_print_tests raw_print_test.cpp raw_printer.cpp raw_printer.h)
target_link_libraries(raw_print_tests PRIVATE larkspan_private_cups)

# larkspan-print writing ZPL and sending it raw, checked by the renderer,
# zbarimg, the PDF of the same mark and a private scheduler's raw queue.
larkspan_add_test(larkspan_print_zpl_tests larkspan_print_zpl_test.cpp raw_printer.cpp raw_printer.h)
target_link_libraries(larkspan_print_zpl_tests PRIVATE larkspan_print_command_support larkspan_zpl_render_support
  larkspan_private_cups)
set_tests_properties(larkspan_print_zpl_tests PROPERTIES TIMEOUT 600)

# The design's dots a ZPL run keeps in the user's cache folder for later runs.
larkspan_add_test(larkspan_print_design_dots_tests larkspan_print_design_dots_test.cpp)
target_link_libraries(larkspan_print_design_dots_tests PRIVATE larkspan_print_command_support)

# The window's print in ZPL: chosen in 更多设置, printed to a file and to a
# private scheduler's raw queue, refused, and cancelled.
larkspan_add_test(window_zpl_tests window_zpl_test.cpp raw_printer.cpp raw_printer.h)
target_link_libraries(window_zpl_tests PRIVATE larkspan_print_command_support larkspan_zpl_render_support
  larkspan_private_cups)
set_tests_properties(window_zpl_tests PROPERTIES TIMEOUT 600)
