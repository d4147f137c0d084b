# The Windows program's resources: its icon, its version information and its manifest, made from
# the identity the top-level CMakeLists.txt sets (MAROVEL_APPLICATION_ID, MAROVEL_APPLICATION_NAME,
# the project version), which is also the one the Linux desktop entry and the settings carry.
#
# The resources are compiled once, into an object library of their own: a program target then
# links the object without its compile options (the warning flags are not the resource
# compiler's), and two programs never race to write the same icon.
#
#   marovel_add_windows_resources(<target>)          links the resources into <target>
#   marovel_add_executable_resources_test(<target>)  checks them in <target>'s .exe (host Python)

enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Fails the configure step when the Linux desktop entry or the settings name the program
# differently from MAROVEL_APPLICATION_ID, MAROVEL_APPLICATION_NAME and the project version,
# so the Windows resources cannot quietly drift from what the program calls itself elsewhere.
function(marovel_check_application_identity)
  set(desktop_entry "resources/${MAROVEL_APPLICATION_ID}.desktop")
  set(settings_source "settings/application_settings.cpp")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/${desktop_entry}" "${PROJECT_SOURCE_DIR}/${settings_source}")

  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${desktop_entry}")
    message(FATAL_ERROR "There is no ${desktop_entry} for MAROVEL_APPLICATION_ID "
                        "\"${MAROVEL_APPLICATION_ID}\": the id and the desktop entry must agree")
  endif()
  file(STRINGS "${PROJECT_SOURCE_DIR}/${desktop_entry}" names REGEX "^Name=")
  if(NOT names STREQUAL "Name=${MAROVEL_APPLICATION_NAME}")
    message(FATAL_ERROR "${desktop_entry} has \"${names}\" but MAROVEL_APPLICATION_NAME is "
                        "\"${MAROVEL_APPLICATION_NAME}\": make them agree")
  endif()

  file(READ "${PROJECT_SOURCE_DIR}/${settings_source}" settings_text)
  foreach(pair IN ITEMS "kApplicationName=MAROVEL_APPLICATION_NAME"
                        "kApplicationVersion=PROJECT_VERSION"
                        "kApplicationId=MAROVEL_APPLICATION_ID")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 constant)
    list(GET pair 1 variable)
    if(NOT settings_text MATCHES "${constant} = \"([^\"]*)\"")
      message(FATAL_ERROR "${settings_source} no longer defines ${constant} as a string literal; "
                          "the check in cmake/WindowsResources.cmake needs to learn its new form")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL "${${variable}}")
      message(FATAL_ERROR "${settings_source} has ${constant} = \"${CMAKE_MATCH_1}\" but "
                          "${variable} is \"${${variable}}\": make them agree")
    endif()
  endforeach()
endfunction()

# `value` as the inside of a resource script string: the resource compiler reads backslash
# escapes, and a quote is written twice.
function(marovel_rc_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\"\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(marovel_define_windows_resources)
  marovel_check_application_identity()

  # The company is the reverse-domain id's middle label, its owner's domain name.
  string(REPLACE "." ";" id_labels "${MAROVEL_APPLICATION_ID}")
  list(LENGTH id_labels label_count)
  if(NOT label_count EQUAL 3)
    message(FATAL_ERROR "MAROVEL_APPLICATION_ID \"${MAROVEL_APPLICATION_ID}\" is not of the form "
                        "tld.domain.application, which the Windows company name is taken from")
  endif()
  list(GET id_labels 1 company)

  set(version_words "")
  foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
      list(APPEND version_words 0)
    else()
      list(APPEND version_words ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  string(REPLACE ";" "," MAROVEL_WINDOWS_VERSION_WORDS "${version_words}")

  set(source_dir "${PROJECT_SOURCE_DIR}/resources/windows")
  set(binary_dir "${PROJECT_BINARY_DIR}/resources/windows")
  set(icon "${binary_dir}/marovel-pelto.ico")
  set(manifest "${source_dir}/marovel-pelto.manifest")
  set(script "${binary_dir}/marovel-pelto.rc")

  marovel_rc_string(MAROVEL_WINDOWS_COMPANY_NAME "${company}")
  marovel_rc_string(MAROVEL_WINDOWS_APPLICATION_NAME "${MAROVEL_APPLICATION_NAME}")
  marovel_rc_string(MAROVEL_WINDOWS_VERSION "${PROJECT_VERSION}")
  marovel_rc_string(MAROVEL_WINDOWS_ICON_FILE "${icon}")
  marovel_rc_string(MAROVEL_WINDOWS_MANIFEST_FILE "${manifest}")
  configure_file("${source_dir}/marovel-pelto.rc.in" "${script}" @ONLY)

  # 32 x 32 first: what reads only the first image of the group gets the size Windows calls
  # standard, and the rest follow from small to large.
  set(icon_arguments "")
  set(icon_images "")
  set(icon_folder "${PROJECT_SOURCE_DIR}/resources/icons/hicolor")
  foreach(size IN ITEMS 32 16 24 48 64 256)
    set(png "${icon_folder}/${size}x${size}/apps/${MAROVEL_APPLICATION_ID}.png")
    list(APPEND icon_arguments "${size}=${png}")
    list(APPEND icon_images "${png}")
  endforeach()
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND "${Python3_EXECUTABLE}" "${source_dir}/make_icon_group.py" "${icon}" ${icon_arguments}
    DEPENDS "${source_dir}/make_icon_group.py" ${icon_images}
    COMMENT "Making the Windows icon from the application icon's PNG files"
    VERBATIM)

  # The resource compiler reads the icon and the manifest by name, which no dependency scan sees.
  set_source_files_properties("${script}" PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
  add_library(marovel_windows_resources OBJECT "${script}" "${icon}")
endfunction()

marovel_define_windows_resources()

# A mingw-w64 GCC that ships default-manifest.o links it after the program's objects (Debian's has
# none); ld then drops that language-neutral manifest for this English one. The resource test
# checks that only this one is in the .exe either way.
function(marovel_add_windows_resources target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:marovel_windows_resources>)
endfunction()

# Python with pefile, which reads the .exe back; Debian's python3-pefile is for /usr/bin/python3,
# not necessarily for the first python3 on PATH.
function(marovel_python_has_pefile result candidate)
  execute_process(COMMAND "${candidate}" -c "import pefile" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(marovel_add_executable_resources_test target)
  find_program(MAROVEL_PEFILE_PYTHON NAMES python3 VALIDATOR marovel_python_has_pefile
               DOC "Python 3 with pefile, for the test that reads the Windows program's resources")
  if(NOT MAROVEL_PEFILE_PYTHON)
    message(FATAL_ERROR "The Windows resource test needs a python3 that can import pefile: "
                        "install Debian's python3-pefile or set MAROVEL_PEFILE_PYTHON")
  endif()
  set(name "WindowsExecutable.ResourcesAreAsDesigned/${target}")
  add_test(NAME "${name}"
           COMMAND "${MAROVEL_PEFILE_PYTHON}"
                   "${PROJECT_SOURCE_DIR}/tests/windows/executable_resources_test.py")
  set(environment
      "MAROVEL_EXECUTABLE=$<TARGET_FILE:${target}>"
      "MAROVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "MAROVEL_APPLICATION_ID=${MAROVEL_APPLICATION_ID}"
      "MAROVEL_APPLICATION_NAME=${MAROVEL_APPLICATION_NAME}"
      "MAROVEL_APPLICATION_VERSION=${PROJECT_VERSION}")
  set_tests_properties("${name}" PROPERTIES LABELS windows TIMEOUT 60
                                            ENVIRONMENT "${environment}")
endfunction()
