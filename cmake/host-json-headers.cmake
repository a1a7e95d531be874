# nlohmann/json is header-only, so the host's copy serves the Windows build as well. Its package
# file would put the host's whole /usr/include on the include path, where glibc's headers would
# shadow mingw's; a folder that holds nothing but a link to the json headers avoids that.
find_path(CORVEL_HOST_JSON_INCLUDE nlohmann/json.hpp
          PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(corvel_json_link_dir ${CMAKE_BINARY_DIR}/host-json-include)
file(MAKE_DIRECTORY ${corvel_json_link_dir})
file(CREATE_LINK ${CORVEL_HOST_JSON_INCLUDE}/nlohmann ${corvel_json_link_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${corvel_json_link_dir})
