# The Debian package of the shipped program: `cpack` in a build directory (the `package` preset)
# writes marovel-pelto_<version>_<arch>.deb from the same install rules as `cmake --install`.

include(GNUInstallDirs)

set(MAROVEL_PACKAGE_NAME "marovel-pelto")
set(MAROVEL_PACKAGE_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${MAROVEL_PACKAGE_NAME}")

# Debian policy wants a copyright file and a changelog beside every package; the changelog is
# compressed without a name or time stamp so that two builds give the same bytes.
find_program(MAROVEL_GZIP gzip REQUIRED)
set(changelog_gz "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(
  OUTPUT "${changelog_gz}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/packaging"
  COMMAND "${MAROVEL_GZIP}" -9n -c "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${changelog_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${changelog_gz}")
install(FILES "${changelog_gz}" "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${MAROVEL_PACKAGE_DOCDIR}")

# Directories made by the install get 0755 whatever the umask of whoever builds.
set(MAROVEL_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${MAROVEL_DIRECTORY_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${MAROVEL_DIRECTORY_PERMISSIONS})

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${MAROVEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Marovel Labs")
set(CPACK_PACKAGE_CONTACT "Marovel Labs <desk@marovelpelto.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop client of the Marovel Pelto ship-broking service. It opens the
service in a window of its own, keeps your sign-in between runs and appears in
the desktop's applications menu.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://desk.marovelpelto.com/")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${MAROVEL_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
# Spelling is checked in the user's languages; a dictionary for at least English comes with it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# dpkg-shlibdeps reads the stripped program and names the packages of the libraries it loads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
