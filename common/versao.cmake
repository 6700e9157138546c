# Run at every build: writes the version header again only when the commit or the version
# changed, so that a build of the same commit recompiles nothing.
#   cmake -DFONTE=<source tree> -DSAIDA=<header> -DVERSAO=<x.y.z> -P versao.cmake
find_package(Git QUIET)
set(commit "desconhecido")
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${FONTE}" rev-parse HEAD
                  OUTPUT_VARIABLE saida RESULT_VARIABLE falhou
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(falhou EQUAL 0 AND saida MATCHES "^[0-9a-f]+$")
    set(commit "${saida}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${FONTE}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE mudancas RESULT_VARIABLE falhou
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(falhou EQUAL 0 AND NOT mudancas STREQUAL "")
      string(APPEND commit "-modificado")
    endif()
  endif()
endif()
set(texto "// Written by common/versao.cmake at build time; not in the sources.\n#define VOREL_VERSAO \"${VERSAO}\"\n#define VOREL_COMMIT \"${commit}\"\n")
set(atual "")
if(EXISTS "${SAIDA}")
  file(READ "${SAIDA}" atual)
endif()
if(NOT atual STREQUAL texto)
  file(WRITE "${SAIDA}" "${texto}")
endif()
