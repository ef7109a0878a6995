# The same sound and portable projects between the builds: renders of one input through the Linux
# VST3 of this build and the Windows DLL under Wine, both hosted by the VST3 test host's render mode,
# compared by tests/windows/compare-builds.sh; and cabinet paths as Windows names them, restored into
# the Windows build's processor (tests/windows/files). Included by tests/windows/CMakeLists.txt once
# the Wine prefix's fixture (windows_wine) and win_host, win_plugin, run_wine and wine_prefix are set.

set(win_file_checks "${CINDERPEAK_WINDOWS_BUILD_DIR}/files/cinderpeak_windows_file_checks.exe")
if(NOT EXISTS "${win_file_checks}")
    message(FATAL_ERROR "CINDERPEAK_WINDOWS_BUILD_DIR has no ${win_file_checks}: run tools/windows/build-windows.sh")
endif()
# The program makes its files (Cyrillic and umlauts in their names, past MAX_PATH) in a folder of its own.
set(cabinet_paths_folder "${CMAKE_CURRENT_BINARY_DIR}/cabinet-paths")
add_test(NAME windows_cabinet_paths
    COMMAND bash -c "rm -rf \"$1\" && mkdir -p \"$1\" && exec bash \"$2\" --prefix \"$3\" \"$4\" \"$1\"" _
        "${cabinet_paths_folder}" "${run_wine}" "${wine_prefix}" "${win_file_checks}")
set_tests_properties(windows_cabinet_paths PROPERTIES FIXTURES_REQUIRED windows_wine TIMEOUT 300)

if(NOT TARGET cinderpeak_vst3_host)
    message(STATUS "no native VST3 test host: no comparison of the Linux and Windows builds")
    return()
endif()

set(compare_builds "${CMAKE_CURRENT_SOURCE_DIR}/compare-builds.sh")
set(render_inputs "${CMAKE_CURRENT_BINARY_DIR}/render-inputs")
set(build_comparison_config "${CMAKE_CURRENT_BINARY_DIR}/compare-builds.conf")
file(GENERATE OUTPUT "${build_comparison_config}" CONTENT
"native_host='$<TARGET_FILE:cinderpeak_vst3_host>'
native_plugin='$<GENEX_EVAL:$<TARGET_PROPERTY:Cinderpeak_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>'
windows_host='${win_host}'
windows_plugin='${win_plugin}'
wine_runner='${run_wine}'
wine_prefix='${wine_prefix}'
inputs='${render_inputs}'
renders='${CMAKE_CURRENT_BINARY_DIR}/renders'
")

# The input both builds play, written once by the native host.
add_test(NAME windows_render_inputs
    COMMAND "$<TARGET_FILE:cinderpeak_vst3_host>" --write-render-inputs "${render_inputs}")
set_tests_properties(windows_render_inputs PROPERTIES FIXTURES_SETUP windows_render_inputs)

set(build_comparison_tests "")
function(compare_builds_case name)
    add_test(NAME windows_same_sound_${name}
        COMMAND bash "${compare_builds}" "${build_comparison_config}" case ${name} ${ARGN})
    set(build_comparison_tests ${build_comparison_tests} windows_same_sound_${name} PARENT_SCOPE)
endfunction()

# Every oversampling variant, with the default cabinets.
foreach(factor IN ITEMS 2x 4x 8x)
    compare_builds_case(oversampling_${factor}_iir --set os_factor=${factor} --set "os_mode=IIR (Min-Phase)")
    compare_builds_case(oversampling_${factor}_linear_phase --set os_factor=${factor} --set "os_mode=Linear Phase")
endforeach()
# Two stock cabinets, each alone in its slot: A on 1x12 Open Ceramic, B (blend 1) on 1x12 Open Alnico.
compare_builds_case(stock_cabinet_a_open_ceramic --set "ir_a_stock=1x12 Open Ceramic")
compare_builds_case(stock_cabinet_b_open_alnico --set "ir_b_stock=1x12 Open Alnico" --set ir_blend=1)
# A user's file at 44.1 kHz, converted to the host's rate as it loads; then the same in slot B, inverted
# and blended with slot A's stock cabinet.
compare_builds_case(user_cabinet --ir-a INPUTS/user-cabinet.wav)
# The same file in a folder named in Cyrillic, under a name with umlauts (RenderInputs.h).
compare_builds_case(user_cabinet_non_ascii_path --ir-a "INPUTS/Кабинеты/Kabinett-Größe-ü.wav")
compare_builds_case(user_cabinet_b_inverted_blend --ir-b INPUTS/user-cabinet.wav --set ir_blend=0.5
    --set ir_phase_invert=On)

add_test(NAME windows_portable_projects
    COMMAND bash "${compare_builds}" "${build_comparison_config}" round-trip)
list(APPEND build_comparison_tests windows_portable_projects)

set_tests_properties(${build_comparison_tests} PROPERTIES
    FIXTURES_REQUIRED "windows_wine;windows_render_inputs" TIMEOUT 300)
