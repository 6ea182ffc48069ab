# Loads Debian's JUCE 7.0.5 with the project's fixes to the framework applied.
#
# The modules are copied into the build folder, every patches/juce/*.patch is
# applied to the copy in name order, and JUCE's own package configuration is
# loaded with its module folder pointed at the copy, so every target (the
# plug-in, the tests, the tools) compiles the mended framework and nothing is
# changed outside the build folder. A change to a patch, a new one, a change to
# any file of the framework's modules or to its installed package makes the
# next configure lay the copy out again. Every hunk must apply exactly where it
# says, with no fuzz and no offset: one that does not stops the configure, as a
# hunk that moved may have landed on other code.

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
if(NOT DEFINED SAFFREL_JUCE_PATCHES_DIR)
    set(SAFFREL_JUCE_PATCHES_DIR "${CMAKE_SOURCE_DIR}/patches/juce")
endif()
file(GLOB saffrel_juce_patches "${SAFFREL_JUCE_PATCHES_DIR}/*.patch")
list(SORT saffrel_juce_patches)
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${saffrel_juce_patches} "${SAFFREL_JUCE_PATCHES_DIR}")

# The copy is laid out again whenever a patch, the package or any file of the
# framework's modules changes. Each module file counts by its name, size and
# time of change (listing the 1900 files takes a few milliseconds; hashing
# their contents would take a second on every configure).
set(saffrel_juce_stamp "${saffrel_juce_original_modules}")
foreach(patch IN LISTS saffrel_juce_patches)
    file(SHA256 "${patch}" hash)
    get_filename_component(name "${patch}" NAME)
    string(APPEND saffrel_juce_stamp "\n${name} ${hash}")
endforeach()
foreach(config IN ITEMS JUCEConfig.cmake JUCEConfigVersion.cmake)
    file(SHA256 "${saffrel_juce_config_dir}/${config}" hash)
    string(APPEND saffrel_juce_stamp "\n${config} ${hash}")
endforeach()
find_program(SAFFREL_DPKG_QUERY dpkg-query)
if(SAFFREL_DPKG_QUERY)
    execute_process(COMMAND "${SAFFREL_DPKG_QUERY}" -W "-f=\${Package} \${Version}\n" "juce-*"
        OUTPUT_VARIABLE packages ERROR_QUIET)
    string(APPEND saffrel_juce_stamp "\npackages:\n${packages}")
endif()
find_program(SAFFREL_FIND find REQUIRED)
execute_process(COMMAND "${SAFFREL_FIND}" . -printf "%P %s %T@\\n"
    WORKING_DIRECTORY "${saffrel_juce_original_modules}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The files of ${saffrel_juce_original_modules} cannot be listed")
endif()
string(REPLACE "\n" ";" listing "${listing}")
list(SORT listing)
string(SHA256 hash "${listing}")
string(APPEND saffrel_juce_stamp "\nmodules ${hash}\n")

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
        get_filename_component(name "${patch}" NAME)
        execute_process(COMMAND "${SAFFREL_PATCH}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -d "${staging}" -i "${patch}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        # patch accepts a hunk found some lines away from where it says, with exit
        # status 0: each hunk that did not apply exactly is named with its file.
        set(misfits "")
        set(file "")
        string(REPLACE "\n" ";" lines "${output}")
        foreach(line IN LISTS lines)
            if(line MATCHES "^patching file '?([^']*)'?$")
                set(file "${CMAKE_MATCH_1}")
            elseif(line MATCHES "^Hunk #[0-9]+ (FAILED|succeeded|ignored)" AND NOT line MATCHES "^Hunk #[0-9]+ succeeded at [0-9]+\\.$")
                string(APPEND misfits "\n  ${file}: ${line}")
            endif()
        endforeach()
        if(NOT result EQUAL 0 OR NOT misfits STREQUAL "")
            file(REMOVE_RECURSE "${staging}")
            message(FATAL_ERROR "The JUCE patch ${name} does not apply exactly to ${saffrel_juce_original_modules}:${misfits}\n"
                "(${patch}; patch said:\n${output})")
        endif()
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
