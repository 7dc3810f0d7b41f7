# The zstd chunk codec's library. The Windows builds compile it from Debian's source package,
# which scripts/bootstrap unpacks (checked by apt): the decoder alone for the stub, the encoder on
# top of it for the Windows builder. The host build uses the system's libzstd for both.
#
# halvorn_zstd_decoder  what decodes a frame (ZSTD_decompressDCtx and its helpers)
# halvorn_zstd_encoder  what compresses (the builder)

# Off: the stub is built without the zstd decoder (to weigh what the decoder costs); installers
# whose chunks are zstd frames then fail as damaged.
option(HALVORN_ZSTD_DECODER "Build the stub with the zstd chunk decoder" ON)

if(HALVORN_WINDOWS)
  set(HALVORN_ZSTD_SOURCE /usr/local/src/halvorn/zstd CACHE PATH
      "Debian's zstd source package, unpacked (scripts/bootstrap)")
  set(zstd_lib ${HALVORN_ZSTD_SOURCE}/lib)
  if(NOT EXISTS ${zstd_lib}/zstd.h)
    message(FATAL_ERROR "zstd sources missing in ${HALVORN_ZSTD_SOURCE}: run scripts/bootstrap")
  endif()
  # Only the current frame format: no legacy formats, no tracing hooks, no assembly (the x86_64
  # Huffman loop is written for ELF targets), error names left out (the stub reports codes).
  set(zstd_definitions ZSTD_LEGACY_SUPPORT=0 ZSTD_TRACE=0 ZSTD_DISABLE_ASM ZSTD_STRIP_ERROR_STRINGS)
  add_library(halvorn_zstd_decoder STATIC
    ${zstd_lib}/common/debug.c ${zstd_lib}/common/entropy_common.c
    ${zstd_lib}/common/error_private.c ${zstd_lib}/common/fse_decompress.c
    ${zstd_lib}/common/xxhash.c ${zstd_lib}/common/zstd_common.c
    ${zstd_lib}/decompress/huf_decompress.c ${zstd_lib}/decompress/zstd_ddict.c
    ${zstd_lib}/decompress/zstd_decompress.c ${zstd_lib}/decompress/zstd_decompress_block.c)
  add_library(halvorn_zstd_encoder STATIC
    ${zstd_lib}/common/pool.c ${zstd_lib}/common/threading.c
    ${zstd_lib}/compress/fse_compress.c ${zstd_lib}/compress/hist.c
    ${zstd_lib}/compress/huf_compress.c ${zstd_lib}/compress/zstd_compress.c
    ${zstd_lib}/compress/zstd_compress_literals.c ${zstd_lib}/compress/zstd_compress_sequences.c
    ${zstd_lib}/compress/zstd_compress_superblock.c ${zstd_lib}/compress/zstd_double_fast.c
    ${zstd_lib}/compress/zstd_fast.c ${zstd_lib}/compress/zstd_lazy.c ${zstd_lib}/compress/zstd_ldm.c
    ${zstd_lib}/compress/zstd_opt.c ${zstd_lib}/compress/zstdmt_compress.c)
  target_link_libraries(halvorn_zstd_encoder PUBLIC halvorn_zstd_decoder)
  foreach(target halvorn_zstd_decoder halvorn_zstd_encoder)
    # Third-party code: its own warnings are not ours to fix; it carries every byte of an archive,
    # so it is optimised for speed like our own codec.
    target_compile_definitions(${target} PRIVATE ${zstd_definitions})
    target_compile_options(${target} PRIVATE -O2 -w)
    target_include_directories(${target} SYSTEM PUBLIC ${zstd_lib})
  endforeach()
  # C code has nothing to unwind: the 32-bit stub carries no unwind tables for it (see
  # halvorn_no_exceptions).
  if(HALVORN_WINDOWS AND HALVORN_ARCH STREQUAL "x86")
    target_compile_options(halvorn_zstd_decoder PRIVATE -fno-asynchronous-unwind-tables)
  endif()
else()
  find_path(HALVORN_ZSTD_INCLUDE zstd.h)
  find_library(HALVORN_ZSTD_LIBRARY zstd)
  if(NOT HALVORN_ZSTD_INCLUDE OR NOT HALVORN_ZSTD_LIBRARY)
    message(FATAL_ERROR "libzstd missing: run scripts/bootstrap")
  endif()
  add_library(halvorn_zstd_decoder INTERFACE)
  target_include_directories(halvorn_zstd_decoder SYSTEM INTERFACE ${HALVORN_ZSTD_INCLUDE})
  target_link_libraries(halvorn_zstd_decoder INTERFACE ${HALVORN_ZSTD_LIBRARY})
  add_library(halvorn_zstd_encoder INTERFACE)
  target_link_libraries(halvorn_zstd_encoder INTERFACE halvorn_zstd_decoder)
endif()
