# lv2_validate over every description in the built bundle, with the LV2 specifications it knows:
# fails on any error it reports. Run as
#   cmake -DLV2_VALIDATE=<lv2_validate> -DBUNDLE=<Cinderpeak.lv2 folder> -P ValidateBundle.cmake

file(GLOB descriptions "${BUNDLE}/*.ttl")
if(NOT descriptions)
    message(FATAL_ERROR "${BUNDLE} holds no .ttl files: build Cinderpeak_LV2 first")
endif()

execute_process(COMMAND "${LV2_VALIDATE}" ${descriptions}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

if(output MATCHES "sord_validate: not found")
    message(FATAL_ERROR "lv2_validate runs sord_validate, from Debian's package sordi: install it")
endif()
if(NOT result EQUAL 0 OR output MATCHES "(^|\n)error:" OR NOT output MATCHES "Found 0 errors")
    message(FATAL_ERROR "lv2_validate found errors in ${BUNDLE} (exit status ${result})")
endif()
