# The command lines of the process benchmark, sourced by bench/process.sh (which times them) and by
# bench/hot-symbols.sh (which profiles them for the programs' link order). The words of a line are split as a
# shell splits them; @ALT@ stands for a value that changes from one run to the next.
families=(blade storage sled)
report_lines=(getsysinfo getmodinfo getsensorinfo getioinfo getpbinfo getpminfo getfanreqinfo "getmacaddress -a"
    getversion getactiveerrors "raid get pdisks -o" zuldump "getconfig -g cfgLanNetworking" "chassislog view")
write_line="config -g cfgSessionManagement -o cfgSsnMgtSshIdleTimeout @ALT@"
remote_line="-u root getsysinfo"
