# Install rules and the Debian package (scripts/package.sh runs cpack on a build folder).
# Programs go to bin/, the module and the libraries it shares with them to lib/<multiarch>/korvo/;
# run paths relative to $ORIGIN let the installed programs find them without LD_LIBRARY_PATH.
include(GNUInstallDirs)

# Debian's multiarch folder whatever the install prefix (GNUInstallDirs names it only for /usr).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(KORVO_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/korvo)
else()
  set(KORVO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvo)
endif()
file(RELATIVE_PATH KORVO_LIBDIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${KORVO_INSTALL_LIBDIR})
# The host looks for the module beside itself (the build folder) and then here.
target_compile_definitions(korvo_hostapp_core PRIVATE KORVO_MODULE_DIR_FROM_BIN="${KORVO_LIBDIR_FROM_BIN}")

set(KORVO_PROGRAMS korvo-host korvo-report korvo-sql korvo-plant korvo-catalog)
# Every shared library the product builds (not the tests' or the benchmarks'): the module and
# what it shares with the programs.
function(korvo_collect_shared_libraries dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    if(NOT sub MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
      korvo_collect_shared_libraries(${sub} more)
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
korvo_collect_shared_libraries(${PROJECT_SOURCE_DIR} KORVO_LIBRARIES)
set_target_properties(${KORVO_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${KORVO_LIBDIR_FROM_BIN}")
set_target_properties(${KORVO_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${KORVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${KORVO_LIBRARIES} LIBRARY DESTINATION ${KORVO_INSTALL_LIBDIR} NAMELINK_SKIP)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvo-expedicao)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvo-expedicao)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipe Korvo <suporte@korvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Conferência de Expedição: módulo de relatório, host substituto e ferramentas")
set(CPACK_PACKAGE_DESCRIPTION "O módulo do relatório de expedição (libkorvo_expedicao.so), o host que o carrega
(korvo-host) e as ferramentas korvo-report, korvo-sql, korvo-plant e korvo-catalog.
Na primeira execução do korvo-host a base de demonstração é criada na pasta de dados
do usuário (~/.local/share/korvo/plant-demo.db).")
# The build keeps its debugging symbols; the package does not carry them.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries from dpkg-shlibdeps (Qt, libpq, SQLite, unixODBC, zlib, ...); the package's own
# libraries are found in its staging tree. What no program links: the fonts the reports
# measure with, Qt's platform plug-ins (windows, and offscreen for korvo-report) and its
# translations of the standard dialogs' texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fontconfig, qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, libreoffice-calc, cups")
include(CPack)
