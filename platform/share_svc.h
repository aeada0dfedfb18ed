/* Network share service of the controller. */
#ifndef PLATFORM_SHARE_SVC_H
#define PLATFORM_SHARE_SVC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Unmounts the network share currently mounted for the controller's file operations; 0 when none is
 * mounted or it was unmounted, 1 when it could not be unmounted. */
int UmountCurrentMount(void);

#ifdef __cplusplus
}
#endif

#endif
