# Stamps a file version "a.b.c.d" into the `.fileversion` ELF section of a target, where the
# platform layer's version reader finds it.
function(nimbo_stamp_file_version target version)
    string(MAKE_C_IDENTIFIER "${target}" ident)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_fileversion.c")
    file(GENERATE OUTPUT "${source}" CONTENT
"__attribute__((section(\".fileversion\"), used, retain))
static const char nimbo_file_version_${ident}[] = \"${version}\";
")
    target_sources(${target} PRIVATE "${source}")
endfunction()
