# folio_module_record(<target>): a record of the module's size and SHA-256 beside it (lib<name>.so.sum), which
# the program checks before it loads the module. The build tree's record is made when the module is linked; an
# installation's from the installed file, after anything the installation did to it (cmake --install --strip,
# CPack's CPACK_STRIP_FILES), so every record describes the file that lies beside it.
set(FOLIO_RECORD_MODULE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/RecordModule.cmake)

function(folio_module_record target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -P ${FOLIO_RECORD_MODULE_SCRIPT}
        VERBATIM)
    # Runs after the module's own install rule, which strips it when asked to.
    install(CODE "
        set(MODULE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${FOLIO_MODULE_INSTALL_DIR}/$<TARGET_FILE_NAME:${target}>\")
        message(STATUS \"Recording: \${MODULE}.sum\")
        include(\"${FOLIO_RECORD_MODULE_SCRIPT}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${MODULE}.sum\")")
endfunction()
