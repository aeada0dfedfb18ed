/* Symbol visibility of the library: only what carries VELMAR_API is exported. */
#ifndef VELMAR_API_H
#define VELMAR_API_H

#if defined(__GNUC__)
#define VELMAR_API __attribute__((visibility("default")))
#else
#define VELMAR_API
#endif

#ifdef __cplusplus
#define VELMAR_EXTERN_C_BEGIN extern "C" {
#define VELMAR_EXTERN_C_END }
#else
#define VELMAR_EXTERN_C_BEGIN
#define VELMAR_EXTERN_C_END
#endif

#endif
