# Links the unit and integration tests with the service's handler library and tells them where
# the service program and its default configuration are.
include_guard(GLOBAL)
if(TARGET encore_tests AND TARGET encore_service_lib)
  target_link_libraries(encore_tests PRIVATE encore_service_lib)
  target_compile_definitions(encore_tests PRIVATE
    ENCORE_SERVICE_BINARY="$<TARGET_FILE:encore-service>"
    ENCORE_SERVICE_CONFIG="${CMAKE_SOURCE_DIR}/server/service.json")
  add_dependencies(encore_tests encore-service)
endif()
