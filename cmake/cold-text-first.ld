/* Augments GNU ld's default script (passed with -T; INSERT keeps the rest).
 *
 * A run maps whole 64 KiB windows of the binary: the kernel maps every
 * cached page around the one that faults. Left in link order, the few
 * hundred functions a run executes are scattered over every window of the
 * code. This moves all code that a run does not execute into one block at
 * the start of the code segment, so that the code a run does execute, from
 * start-up through the spawned child's exec to exit, lies together in the
 * few windows after it.
 *
 * The list below names what a run executes: the tool's own code, the
 * members of the C and C++ runtime that start-up, the spawn and exit call,
 * found by watching the page faults of status, version, join and
 * admin nodes, and those behind the tool's own error texts. A name that no
 * longer matches, or a function that starts to run, only costs memory,
 * never correctness. The string functions are listed with every variant
 * the C library may choose for the processor at start-up.
 */
SECTIONS
{
  .text.cold ALIGN(CONSTANT (MAXPAGESIZE)) :
  {
    EXCLUDE_FILE (
      *main.cpp.o
      *libnimbro_cli.a:*
      *libnimbro_base.a:*

      *crt1.o
      *crti.o
      *crtbeginT.o

      *libstdc++.a:class_type_info.o
      *libstdc++.a:si_class_type_info.o
      *libstdc++.a:vmi_class_type_info.o
      *libstdc++.a:dyncast.o
      *libstdc++.a:new_op.o
      *libstdc++.a:del_op.o
      *libstdc++.a:del_ops.o
      *libstdc++.a:guard.o
      *libstdc++.a:tree.o
      *libstdc++.a:eh_alloc.o
      *libstdc++.a:eh_terminate.o
      *libgcc_eh.a:unwind-dw2-fde-dip.o

      *libc.a:libc-start.o
      *libc.a:libc_early_init.o
      *libc.a:init-first.o
      *libc.a:init-misc.o
      *libc.a:libc-tls.o
      *libc.a:dl-debug.o
      *libc.a:dl-early_allocate.o
      *libc.a:dl-find_object.o
      *libc.a:dl-load.o
      *libc.a:dl-lookup.o
      *libc.a:dl-object.o
      *libc.a:dl-origin.o
      *libc.a:dl-reloc.o
      *libc.a:dl-setup_hash.o
      *libc.a:dl-support.o
      *libc.a:dl-tls.o
      *libc.a:dl-tls_init_tp.o
      *libc.a:dl-tunables.o
      *libc.a:elision-conf.o
      *libc.a:pthread_mutex_conf.o
      *libc.a:ctype-info.o
      *libc.a:getrandom.o
      *libc.a:sysconf.o
      *libc.a:getdtsz.o
      *libc.a:getrlimit64.o
      *libc.a:getenv.o
      *libc.a:errno-loc.o
      *libc.a:errlist.o
      *libc.a:strerrordesc_np.o
      *libc.a:sigdescr_np.o

      *libc.a:malloc.o
      *libc.a:brk.o
      *libc.a:sbrk.o
      *libc.a:mmap64.o
      *libc.a:mprotect.o
      *libc.a:munmap.o
      *libc.a:pthread_mutex_lock.o
      *libc.a:pthread_mutex_unlock.o

      *libc.a:spawn*.o
      *libc.a:clone.o
      *libc.a:clone3.o
      *libc.a:clone-internal.o
      *libc.a:execve.o
      *libc.a:dup2.o
      *libc.a:pipe2.o
      *libc.a:poll.o
      *libc.a:wait4.o
      *libc.a:waitpid.o
      *libc.a:open64.o
      *libc.a:openat64.o
      *libc.a:read.o
      *libc.a:write.o
      *libc.a:close.o
      *libc.a:close_nocancel.o
      *libc.a:fcntl64.o
      *libc.a:fcntl_nocancel.o
      *libc.a:fstat64.o
      *libc.a:fstatat64.o
      *libc.a:signal.o
      *libc.a:sigaction.o
      *libc.a:libc_sigaction.o
      *libc.a:sigprocmask.o
      *libc.a:pthread_sigmask.o
      *libc.a:pthread_setcancelstate.o
      *libc.a:sigaddset.o
      *libc.a:sigempty.o
      *libc.a:sigismem.o
      *libc.a:setjmp.o
      *libc.a:bsd-_setjmp.o
      *libc.a:sigjmp.o

      *libc.a:exit.o
      *libc.a:_exit.o
      *libc.a:cxa_atexit.o
      *libc.a:libc-cleanup.o
      *libc.a:genops.o

      *libc.a:memchr*.o
      *libc.a:memcmp*.o
      *libc.a:memcpy.o
      *libc.a:memmove*.o
      *libc.a:mempcpy.o
      *libc.a:memset*.o
      *libc.a:rawmemchr.o
      *libc.a:stpcpy.o
      *libc.a:strcasecmp_l.o
      *libc.a:strchr.o
      *libc.a:strchr-*.o
      *libc.a:strchrnul.o
      *libc.a:strcmp*.o
      *libc.a:strcpy.o
      *libc.a:strcspn*.o
      *libc.a:strdup.o
      *libc.a:strlen*.o
      *libc.a:strncmp*.o
      *libc.a:strnlen.o
      *libc.a:strrchr*.o
      *libc.a:strsep.o
      *libc.a:strspn.o
      *libc.a:strstr.o
      *libc.a:wcslen.o
      *libc.a:wcsnlen.o
      *libc.a:wmemchr.o
      *libc.a:wmemset.o
    ) *(.text .text.*)
  }
}
INSERT BEFORE .init;
