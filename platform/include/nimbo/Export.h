// Visibility of the platform library's exported functions.
#pragma once

#define NIMBO_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define NIMBO_EXTERN_C extern "C"
#else
#define NIMBO_EXTERN_C
#endif
