# Loads Debian's JUCE 7.0.5 with the project's fixes to the framework applied.
#
# The modules are copied into the build folder, every patches/juce/*.patch is
# applied to the copy in name order, and JUCE's own package configuration is
# loaded with its module folder pointed at the copy, so every target (the
# plug-in, the tests, the tools) compiles the mended framework and nothing is
# changed outside the build folder. A change to a patch, or a new one, makes
# the next configure lay the copy out again.

find_file(SAFFREL_JUCE_CONFIG JUCEConfig.cmake
    PATH_SUFFIXES "lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5" "lib/cmake/JUCE-7.0.5"
    REQUIRED)
get_filename_component(saffrel_juce_config_dir "${SAFFREL_JUCE_CONFIG}" DIRECTORY)
file(READ "${SAFFREL_JUCE_CONFIG}" saffrel_juce_config_text)
if(NOT saffrel_juce_config_text MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${SAFFREL_JUCE_CONFIG} does not name JUCE's module folder")
endif()
set(saffrel_juce_original_modules "${CMAKE_MATCH_1}")

set(saffrel_juce_root "${CMAKE_BINARY_DIR}/juce")
set(saffrel_juce_modules "${saffrel_juce_root}/modules")
file(GLOB saffrel_juce_patches "${CMAKE_SOURCE_DIR}/patches/juce/*.patch")
list(SORT saffrel_juce_patches)
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${saffrel_juce_patches} "${CMAKE_SOURCE_DIR}/patches/juce")

# The copy is laid out again whenever the patches or the framework change.
set(saffrel_juce_stamp "${saffrel_juce_original_modules}")
foreach(patch IN LISTS saffrel_juce_patches)
    file(SHA256 "${patch}" hash)
    get_filename_component(name "${patch}" NAME)
    string(APPEND saffrel_juce_stamp "\n${name} ${hash}")
endforeach()
file(SHA256 "${saffrel_juce_original_modules}/juce_core/juce_core.h" hash)
string(APPEND saffrel_juce_stamp "\njuce_core.h ${hash}\n")

set(saffrel_juce_stamp_file "${saffrel_juce_root}/patches.stamp")
set(saffrel_juce_old_stamp "")
if(EXISTS "${saffrel_juce_stamp_file}")
    file(READ "${saffrel_juce_stamp_file}" saffrel_juce_old_stamp)
endif()

if(NOT saffrel_juce_old_stamp STREQUAL saffrel_juce_stamp OR NOT EXISTS "${saffrel_juce_modules}/juce_core")
    find_program(SAFFREL_PATCH patch REQUIRED)
    # Patched in a staging folder; only the files whose bytes then differ from
    # the copy's are written to it, so a new patch recompiles only what it touches.
    set(staging "${saffrel_juce_root}/staging")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${saffrel_juce_original_modules}/" DESTINATION "${staging}")
    foreach(patch IN LISTS saffrel_juce_patches)
        execute_process(COMMAND "${SAFFREL_PATCH}" -p1 --forward --batch --silent --no-backup-if-mismatch -d "${staging}" -i "${patch}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${saffrel_juce_original_modules}:\n${output}")
        endif()
        get_filename_component(name "${patch}" NAME)
        message(STATUS "JUCE: applied ${name}")
    endforeach()
    if(NOT EXISTS "${saffrel_juce_modules}")
        file(RENAME "${staging}" "${saffrel_juce_modules}")
    else()
        file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
        file(GLOB_RECURSE copied RELATIVE "${saffrel_juce_modules}" "${saffrel_juce_modules}/*")
        foreach(relative IN LISTS staged)
            file(SHA256 "${staging}/${relative}" new_hash)
            set(old_hash "")
            if(EXISTS "${saffrel_juce_modules}/${relative}")
                file(SHA256 "${saffrel_juce_modules}/${relative}" old_hash)
            endif()
            if(NOT new_hash STREQUAL old_hash)
                get_filename_component(folder "${saffrel_juce_modules}/${relative}" DIRECTORY)
                file(MAKE_DIRECTORY "${folder}")
                file(COPY_FILE "${staging}/${relative}" "${saffrel_juce_modules}/${relative}")
                # Newer than every object built from the old bytes.
                file(TOUCH "${saffrel_juce_modules}/${relative}")
            endif()
        endforeach()
        list(REMOVE_ITEM copied ${staged})
        foreach(relative IN LISTS copied)
            file(REMOVE "${saffrel_juce_modules}/${relative}")
        endforeach()
        file(REMOVE_RECURSE "${staging}")
    endif()
    file(WRITE "${saffrel_juce_stamp_file}" "${saffrel_juce_stamp}")
endif()

# JUCE's configuration, reading the copy; the files it includes stay where
# Debian installed them.
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${saffrel_juce_config_dir}" saffrel_juce_config_text "${saffrel_juce_config_text}")
string(REPLACE "${saffrel_juce_original_modules}" "${saffrel_juce_modules}" saffrel_juce_config_text "${saffrel_juce_config_text}")
file(WRITE "${saffrel_juce_root}/config/JUCEConfig.cmake" "${saffrel_juce_config_text}")
configure_file("${saffrel_juce_config_dir}/JUCEConfigVersion.cmake" "${saffrel_juce_root}/config/JUCEConfigVersion.cmake" COPYONLY)
# A build folder configured before kept the system's configuration in JUCE_DIR,
# which find_package would take over the copy's.
set(JUCE_DIR "${saffrel_juce_root}/config" CACHE PATH "JUCE's package configuration, reading the patched copy" FORCE)
find_package(JUCE 7.0.5 CONFIG REQUIRED PATHS "${saffrel_juce_root}/config" NO_DEFAULT_PATH)
