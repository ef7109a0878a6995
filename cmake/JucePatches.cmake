# JUCE 7.0.5 mended by the project's own patches in juce-patches/ (juce-patches/README.md says what
# each changes and why).
#
# Debian's JUCEConfig.cmake adds the modules from a fixed folder, so each patch is applied to a copy of
# the files it changes, in the build folder, their line endings made LF (Debian ships JUCE's sources
# with CRLF); the build then compiles the copy in place of Debian's file. A stamp holds the hashes of
# the patch and of Debian's files: configuring again leaves the copy (and so the build) alone until
# one of them changes. A patch that does not apply (another JUCE) stops the configuration.

# The folder of JUCE's modules, from a wrapper source the INTERFACE target `target` lists.
function(cinderpeak_juce_modules_folder target wrapper_source out)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "/juce_audio_plugin_client/${wrapper_source}$")
            get_filename_component(client "${source}" DIRECTORY)
            get_filename_component(modules "${client}" DIRECTORY)
            set(${out} "${modules}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "JucePatches: ${target} lists no ${wrapper_source} in its INTERFACE_SOURCES "
        "(JUCE ${JUCE_VERSION}); it cannot be patched.")
endfunction()

# Copies `files` (paths below modules_folder) to <build>/juce-patched/<name>/ and applies
# juce-patches/<patch> there (patch -p1 from that folder). Sets <name>_copy to the folder.
function(cinderpeak_patch_juce_files name patch_name modules_folder)
    set(files ${ARGN})
    set(patch "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/${patch_name}")
    set(copy "${CMAKE_BINARY_DIR}/juce-patched/${name}")
    set(${name}_copy "${copy}" PARENT_SCOPE)

    set(stamp_text "")
    foreach(file IN LISTS files)
        set(upstream "${modules_folder}/${file}")
        if(NOT EXISTS "${upstream}")
            message(FATAL_ERROR "JucePatches: ${upstream} is missing (JUCE ${JUCE_VERSION}).")
        endif()
        file(SHA256 "${upstream}" hash)
        string(APPEND stamp_text "${file} ${hash}\n")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${upstream}")
    endforeach()
    file(SHA256 "${patch}" hash)
    string(APPEND stamp_text "patch ${hash}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")

    set(stamp "${copy}/patch.stamp")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous_stamp)
        set(up_to_date TRUE)
        foreach(file IN LISTS files)
            if(NOT EXISTS "${copy}/${file}")
                set(up_to_date FALSE)
            endif()
        endforeach()
        if(up_to_date AND previous_stamp STREQUAL stamp_text)
            return()
        endif()
    endif()

    find_program(CINDERPEAK_PATCH_EXECUTABLE patch)
    if(NOT CINDERPEAK_PATCH_EXECUTABLE)
        message(FATAL_ERROR "JucePatches: the 'patch' program is needed to mend JUCE "
            "(tools/install-deps.sh installs it).")
    endif()

    # A fresh copy in a scratch folder, moved into place only once the patch has applied.
    set(scratch "${copy}.new")
    file(REMOVE_RECURSE "${scratch}")
    foreach(file IN LISTS files)
        file(READ "${modules_folder}/${file}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${scratch}/${file}" "${text}")
    endforeach()

    set(patch_command "${CINDERPEAK_PATCH_EXECUTABLE}" -p1 --batch --forward --fuzz=0
        --no-backup-if-mismatch -d "${scratch}" -i "${patch}")
    execute_process(COMMAND ${patch_command} --dry-run
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        file(REMOVE_RECURSE "${scratch}")
        message(FATAL_ERROR "JucePatches: ${patch} does not apply to ${modules_folder} "
            "(JUCE ${JUCE_VERSION}; the patch is for JUCE 7.0.5). Port the patch to this JUCE.\n"
            "patch --dry-run said:\n${output}")
    endif()
    execute_process(COMMAND ${patch_command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "JucePatches: applying ${patch} failed:\n${output}")
    endif()

    file(WRITE "${scratch}/patch.stamp" "${stamp_text}")
    file(REMOVE_RECURSE "${copy}")
    file(RENAME "${scratch}" "${copy}")
    message(STATUS "JucePatches: ${patch_name} applied into ${copy}")
endfunction()

# The LV2 wrapper: its two source files are patched, and the INTERFACE target
# juce_audio_plugin_client_LV2 (which lists every format's wrapper source in INTERFACE_SOURCES) gets
# the copy's juce_audio_plugin_client_LV2.cpp in place of Debian's; that file includes
# "LV2/juce_LV2_Client.cpp" from beside itself, so it compiles the patched one, while every other
# include still comes from Debian's modules. The Windows cross build has no LV2 format.
function(cinderpeak_patch_juce_lv2_wrapper)
    if(NOT TARGET juce_audio_plugin_client_LV2 OR NOT "LV2" IN_LIST CINDERPEAK_FORMATS)
        return()
    endif()
    cinderpeak_juce_modules_folder(juce_audio_plugin_client_LV2 juce_audio_plugin_client_LV2.cpp modules)
    cinderpeak_patch_juce_files(lv2 juce-7.0.5-lv2-client.patch "${modules}"
        juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
        juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)

    get_target_property(sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    list(TRANSFORM sources
        REPLACE "^.*/juce_audio_plugin_client/juce_audio_plugin_client_LV2\\.cpp$"
                "${lv2_copy}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# The VST3 wrapper includes <juce_audio_processors/format_types/juce_VST3Common.h>; the patched copy
# of that header is found first because its folder comes before every other in the VST3 target's
# include path. Call after the plug-in's targets exist.
function(cinderpeak_patch_juce_vst3_wrapper plugin_target)
    if(NOT TARGET ${plugin_target}_VST3)
        return()
    endif()
    cinderpeak_juce_modules_folder(juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp modules)
    cinderpeak_patch_juce_files(vst3 juce-7.0.5-vst3-common.patch "${modules}"
        juce_audio_processors/format_types/juce_VST3Common.h)
    target_include_directories(${plugin_target}_VST3 BEFORE PRIVATE "${vst3_copy}")
endfunction()

cinderpeak_patch_juce_lv2_wrapper()

# The Standalone's window, its plug-in holder and their audio settings panel, all in one JUCE header.
# With our own application class (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) JUCE's Standalone wrapper
# source leaves that header out, so plugin/StandaloneApp.cpp is the one file that includes it; it finds
# the patched copy, whose folder comes first in the Standalone target's include path. Sets
# CINDERPEAK_JUCE_STANDALONE_WINDOW_INCLUDE to that folder, for the tests that include the header too.
function(cinderpeak_patch_juce_standalone_window plugin_target)
    if(NOT TARGET ${plugin_target}_Standalone)
        return()
    endif()
    cinderpeak_juce_modules_folder(juce_audio_plugin_client_Standalone juce_audio_plugin_client_Standalone.cpp
        modules)
    cinderpeak_patch_juce_files(standalone juce-7.0.5-standalone-window.patch "${modules}"
        juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h
        # Unpatched; the header includes it from beside itself.
        juce_audio_plugin_client/utility/juce_CreatePluginFilter.h)
    target_include_directories(${plugin_target}_Standalone BEFORE PRIVATE "${standalone_copy}")
    set(CINDERPEAK_JUCE_STANDALONE_WINDOW_INCLUDE "${standalone_copy}" PARENT_SCOPE)
endfunction()
