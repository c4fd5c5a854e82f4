# The add-on's collections database is made by the build (its tables, empty) with the key
# of the add-on's database setting, by the same code that makes a missing one at start.
add_executable(creadatabase plus/main_creadatabase.cpp)
target_link_libraries(creadatabase PRIVATE plus)
set_target_properties(creadatabase PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(personalizza ${VELMORA_PROGRAM_DIR}/personalizza.pls)
add_custom_command(
  OUTPUT ${personalizza}
  COMMAND ${CMAKE_COMMAND} -E env
          LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/lsan.supp
          $<TARGET_FILE:creadatabase> ${personalizza}
  DEPENDS creadatabase
  COMMENT "Collections database of the add-on")
add_custom_target(personalizza_db ALL DEPENDS ${personalizza})
add_dependencies(VelmoraPlus personalizza_db)
