# JUCE 7.0.5's LV2 wrapper, mended by the project's own patch, juce-patches/juce-7.0.5-lv2-client.patch
# (juce-patches/README.md says what it changes and why).
#
# Debian's JUCEConfig.cmake adds the modules from a fixed folder, so the patch is applied to a copy in
# the build folder: the LV2 wrapper's two source files, their line endings made LF (Debian ships them
# with CRLF). The INTERFACE target juce_audio_plugin_client_LV2 lists every format's wrapper source in
# INTERFACE_SOURCES; only its LV2 entry is swapped for the copy. The copy's
# juce_audio_plugin_client_LV2.cpp includes "LV2/juce_LV2_Client.cpp" from beside itself, so it
# compiles the patched file; every other include still comes from Debian's modules.
#
# A stamp holds the hashes of the patch and of Debian's two files: configuring again leaves the copy
# (and so the build) alone until one of them changes. A patch that does not apply (another JUCE)
# stops the configuration.

function(cinderpeak_patch_juce_lv2_wrapper)
    # The Windows cross build has no LV2 format.
    if(NOT TARGET juce_audio_plugin_client_LV2 OR NOT "LV2" IN_LIST CINDERPEAK_FORMATS)
        return()
    endif()

    set(cinderpeak_lv2_patch "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches/juce-7.0.5-lv2-client.patch")
    set(cinderpeak_lv2_copy "${CMAKE_CURRENT_BINARY_DIR}/juce-patched")

    get_target_property(cinderpeak_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    set(cinderpeak_lv2_upstream_wrapper "")
    foreach(source IN LISTS cinderpeak_lv2_sources)
        if(source MATCHES "/juce_audio_plugin_client/juce_audio_plugin_client_LV2\\.cpp$")
            set(cinderpeak_lv2_upstream_wrapper "${source}")
        endif()
    endforeach()
    if(cinderpeak_lv2_upstream_wrapper STREQUAL "")
        message(FATAL_ERROR "JuceLv2Patch: juce_audio_plugin_client_LV2 lists no juce_audio_plugin_client_LV2.cpp "
            "in its INTERFACE_SOURCES (JUCE ${JUCE_VERSION}); the LV2 wrapper cannot be patched.")
    endif()
    get_filename_component(cinderpeak_lv2_upstream_dir "${cinderpeak_lv2_upstream_wrapper}" DIRECTORY)

    set(cinderpeak_lv2_files
        juce_audio_plugin_client_LV2.cpp
        LV2/juce_LV2_Client.cpp)

    set(cinderpeak_lv2_stamp_text "")
    foreach(file IN LISTS cinderpeak_lv2_files)
        set(upstream "${cinderpeak_lv2_upstream_dir}/${file}")
        if(NOT EXISTS "${upstream}")
            message(FATAL_ERROR "JuceLv2Patch: ${upstream} is missing (JUCE ${JUCE_VERSION}).")
        endif()
        file(SHA256 "${upstream}" hash)
        string(APPEND cinderpeak_lv2_stamp_text "${file} ${hash}\n")
    endforeach()
    file(SHA256 "${cinderpeak_lv2_patch}" hash)
    string(APPEND cinderpeak_lv2_stamp_text "patch ${hash}\n")

    # Configure again when the patch or Debian's files change.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cinderpeak_lv2_patch}")
    foreach(file IN LISTS cinderpeak_lv2_files)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cinderpeak_lv2_upstream_dir}/${file}")
    endforeach()

    set(cinderpeak_lv2_client_copy "${cinderpeak_lv2_copy}/juce_audio_plugin_client")
    set(cinderpeak_lv2_stamp "${cinderpeak_lv2_copy}/patch.stamp")

    set(cinderpeak_lv2_up_to_date FALSE)
    if(EXISTS "${cinderpeak_lv2_stamp}")
        file(READ "${cinderpeak_lv2_stamp}" previous_stamp)
        set(cinderpeak_lv2_up_to_date TRUE)
        foreach(file IN LISTS cinderpeak_lv2_files)
            if(NOT EXISTS "${cinderpeak_lv2_client_copy}/${file}")
                set(cinderpeak_lv2_up_to_date FALSE)
            endif()
        endforeach()
        if(NOT previous_stamp STREQUAL cinderpeak_lv2_stamp_text)
            set(cinderpeak_lv2_up_to_date FALSE)
        endif()
    endif()

    if(NOT cinderpeak_lv2_up_to_date)
        find_program(CINDERPEAK_PATCH_EXECUTABLE patch)
        if(NOT CINDERPEAK_PATCH_EXECUTABLE)
            message(FATAL_ERROR "JuceLv2Patch: the 'patch' program is needed to mend JUCE's LV2 wrapper "
                "(tools/install-deps.sh installs it).")
        endif()

        # A fresh copy in a scratch folder, moved into place only once the patch has applied.
        set(scratch "${cinderpeak_lv2_copy}.new")
        file(REMOVE_RECURSE "${scratch}")
        foreach(file IN LISTS cinderpeak_lv2_files)
            file(READ "${cinderpeak_lv2_upstream_dir}/${file}" text)
            string(REPLACE "\r\n" "\n" text "${text}")
            file(WRITE "${scratch}/juce_audio_plugin_client/${file}" "${text}")
        endforeach()

        set(patch_command "${CINDERPEAK_PATCH_EXECUTABLE}" -p1 --batch --forward --fuzz=0
            --no-backup-if-mismatch -d "${scratch}" -i "${cinderpeak_lv2_patch}")
        execute_process(COMMAND ${patch_command} --dry-run
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            file(REMOVE_RECURSE "${scratch}")
            message(FATAL_ERROR "JuceLv2Patch: ${cinderpeak_lv2_patch} does not apply to the LV2 wrapper "
                "in ${cinderpeak_lv2_upstream_dir} (JUCE ${JUCE_VERSION}; the patch is for JUCE 7.0.5). "
                "Port the patch to this JUCE or build without LV2 (-DCINDERPEAK_FORMATS=\"VST3;Standalone\").\n"
                "patch --dry-run said:\n${output}")
        endif()
        execute_process(COMMAND ${patch_command}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "JuceLv2Patch: applying ${cinderpeak_lv2_patch} failed:\n${output}")
        endif()

        file(WRITE "${scratch}/patch.stamp" "${cinderpeak_lv2_stamp_text}")
        file(REMOVE_RECURSE "${cinderpeak_lv2_copy}")
        file(RENAME "${scratch}" "${cinderpeak_lv2_copy}")
        message(STATUS "JuceLv2Patch: JUCE's LV2 wrapper patched into ${cinderpeak_lv2_copy}")
    endif()

    list(TRANSFORM cinderpeak_lv2_sources
        REPLACE "^.*/juce_audio_plugin_client/juce_audio_plugin_client_LV2\\.cpp$"
                "${cinderpeak_lv2_client_copy}/juce_audio_plugin_client_LV2.cpp")
    set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${cinderpeak_lv2_sources}")
endfunction()

cinderpeak_patch_juce_lv2_wrapper()
