/*
 * Builds the shell text that the host probes send and wraps it for the remote login shell. The
 * longer scripts are lists of fragments glued by joined(), so the separator and the place where
 * two fragments are cut are part of the shell syntax. Each script is made on the first call, kept
 * in a function-local static and handed out by reference, so later calls build nothing. Nothing
 * runs here: remoteCommand() turns a script into one command line for the host, and the keys and
 * section names that the script prints are what a reader of its output has to go by.
 */
#include "monitoring/ProbeScripts.h"

#include <QStringList>

namespace obre::ProbeScripts {

namespace {

// Puts the separator between the fragments but not after the last one, which lets a caller append
// to the result. The fragments are null-terminated UTF-16 literals, so text outside ASCII, such as
// the degree sign in the thermal script, arrives unchanged.
QString joined(std::initializer_list<const char16_t *> lines, const QString &separator)
{
    QStringList parts;
    for (const char16_t *line : lines)
        parts << QString::fromUtf16(line);
    return parts.join(separator);
}

} // namespace

// Identity lines for every system, then one branch for Linux and one for macOS. A host that is
// neither still prints OS_FAMILY, KERNEL and ARCH, and no other key. A tool that is missing leaves
// its key with an empty value, as each command's error output is dropped.
const QString &inventory()
{
    static const QString script = [] {
        // DISK adds up the df rows whose source begins with "/", counting a source once even if it
        // is mounted several times. The sums are in KB and are divided down to G, then to T from
        // 1024 G on: 2147483648 KB gives 2048 G and prints as "2.0T total". os-release is read
        // inside $(...), so its variables do not leak into the rest of the script.
        const QString linux = joined(
            {uR"~(echo "DISTRO:$(. /etc/os-release 2>/dev/null && printf '%s' "$PRETTY_NAME")")~",
             uR"~(echo "CPU_MODEL:$(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2-)")~",
             uR"~(echo "CPU_CORES:$(nproc 2>/dev/null)")~",
             uR"~(echo "CPU_THREADS:$(grep -c '^processor' /proc/cpuinfo 2>/dev/null)")~",
             uR"~(echo "RAM_KB:$(awk '/MemTotal/{print $2}' /proc/meminfo 2>/dev/null)")~",
             uR"~(echo "GPU:$(lspci 2>/dev/null | grep -i 'vga\|3d\|display' | head -1 | sed 's/.*: //')")~",
             uR"~(echo "DISK:$(df -Pk 2>/dev/null | awk 'NR>1&&$1~/^\//&&!seen[$1]++{t+=$2;f+=$4}END{tg=t/1024/1024;fg=f/1024/1024;printf "%s total, %s free",(tg>=1024?sprintf("%.1fT",tg/1024):sprintf("%.0fG",tg)),(fg>=1024?sprintf("%.1fT",fg/1024):sprintf("%.0fG",fg))}')")~"},
            QStringLiteral(";   "));
        // Same keys as the Linux list, so one reader serves both. hw.memsize is in bytes and is
        // divided by 1024 to fit RAM_KB.
        const QString darwin = joined(
            {uR"~(echo "DISTRO:$(sw_vers -productName 2>/dev/null) $(sw_vers -productVersion 2>/dev/null)")~",
             uR"~(echo "CPU_MODEL:$(sysctl -n machdep.cpu.brand_string 2>/dev/null)")~",
             uR"~(echo "CPU_CORES:$(sysctl -n hw.physicalcpu 2>/dev/null)")~",
             uR"~(echo "CPU_THREADS:$(sysctl -n hw.logicalcpu 2>/dev/null)")~",
             uR"~(echo "RAM_KB:$(sysctl -n hw.memsize 2>/dev/null | awk '{printf "%d", $1/1024}')")~",
             uR"~(echo "GPU:$(system_profiler SPDisplaysDataType 2>/dev/null | grep 'Chipset Model' | head -1 | sed 's/.*: //')")~",
             uR"~(echo "DISK:$(df -h 2>/dev/null | awk 'NR==2{print $2" total, "$4" free"}')")~"},
            QStringLiteral(";   "));
        // The "if" test is the last fragment of this list, so that no separator follows it and ";
        // then" can be appended by hand. The shell rejects a ";" straight after "then", which is
        // why each branch's text is added after spaces instead of being one more joined fragment.
        return joined({uR"~(_OS=$(uname -s 2>/dev/null))~", uR"~(echo "OS_FAMILY:$_OS")~",
                       uR"~(echo "KERNEL:$(uname -r 2>/dev/null)")~", uR"~(echo "ARCH:$(uname -m 2>/dev/null)")~",
                       uR"~(if [ "$_OS" = "Linux" ])~"},
                      QStringLiteral("; "))
            + QStringLiteral("; then   ") + linux + QStringLiteral(R"~(; elif [ "$_OS" = "Darwin" ]; then   )~") + darwin
            + QStringLiteral("; fi");
    }();
    return script;
}

// Fragments are joined with a plain space, because they carry their own ";" and some end in "then"
// or "else", where a ";" would be a syntax error. On Linux, CPU use comes from two readings of
// /proc/stat half a second apart: with 200 ticks passed, 150 of them idle or waiting for I/O, it
// prints (200-150)*100/200 = 25. When no tick passed the value is left empty, which avoids a
// division by zero.
const QString &metrics()
{
    // OS_FAMILY comes first so that a host that is neither Linux nor macOS reads as
    // unsupported instead of as a reading without figures.
    static const QString script = joined(
        {uR"~(_OS=$(uname -s 2>/dev/null); echo "OS_FAMILY:$_OS"; if [ "$_OS" = "Linux" ]; then  )~",
         uR"~(_c1=$(awk '/^cpu /{print $2+$3+$4+$5+$6+$7+$8,$5+$6}' /proc/stat 2>/dev/null);)~",
         uR"~(sleep 0.5;)~",
         uR"~(_c2=$(awk '/^cpu /{print $2+$3+$4+$5+$6+$7+$8,$5+$6}' /proc/stat 2>/dev/null);)~",
         uR"~(_t1=$(echo "$_c1" | awk '{print $1+0}');)~",
         uR"~(_i1=$(echo "$_c1" | awk '{print $2+0}');)~",
         uR"~(_t2=$(echo "$_c2" | awk '{print $1+0}');)~",
         uR"~(_i2=$(echo "$_c2" | awk '{print $2+0}');)~",
         uR"~(_dt=$((_t2-_t1)); _di=$((_i2-_i1));)~",
         uR"~(if [ "$_dt" -gt 0 ]; then echo "CPU_USAGE_PCT:$(( (_dt-_di)*100/_dt ))"; else echo "CPU_USAGE_PCT:"; fi;)~",
         uR"~(awk '/MemTotal/{t=$2}/MemAvailable/{a=$2}END{print "RAM_TOTAL_KB:"t; print "RAM_AVAIL_KB:"a}' /proc/meminfo 2>/dev/null;)~",
         uR"~(df -Pk / 2>/dev/null | awk 'NR==2{print "DISK_ROOT_TOTAL_KB:"$2; print "DISK_ROOT_USED_KB:"$3; print "DISK_ROOT_AVAIL_KB:"$4}';)~",
         uR"~(df -Pk 2>/dev/null | awk 'NR>1&&$1~/^\//&&$6!="/"&&!seen[$1]++{n++}END{print "DISK_PHYS_COUNT:"n+0}';)~",
         uR"~(awk '$3=="overlay"||$3=="aufs"{n++}END{print "DISK_CONTAINER_COUNT:"n+0}' /proc/mounts 2>/dev/null;)~",
         uR"~(echo "GPU_NVIDIA_PCI:$(lspci 2>/dev/null | grep -i nvidia | head -1 | sed 's/.*: //')";)~",
         uR"~(echo "GPU_NVIDIA_DRV:$(awk '/NVRM/{for(i=1;i<=NF;i++)if($i~/^[0-9]+[.][0-9]/){print $i;exit}}' /proc/driver/nvidia/version 2>/dev/null)";)~",
         uR"~(if command -v nvidia-smi >/dev/null 2>&1; then)~",
         uR"~(echo "GPU_SMI_OK:1";)~",
         uR"~(_smiq=$(nvidia-smi --query-gpu=utilization.gpu,memory.used,memory.total,driver_version --format=csv,noheader,nounits 2>/dev/null | head -1);)~",
         uR"~(echo "GPU_SMI_UTIL:$(echo "$_smiq" | awk -F, '{gsub(/ /,"",$1);print $1}')";)~",
         uR"~(echo "GPU_SMI_MEM_USED:$(echo "$_smiq" | awk -F, '{gsub(/ /,"",$2);print $2}')";)~",
         uR"~(echo "GPU_SMI_MEM_TOTAL:$(echo "$_smiq" | awk -F, '{gsub(/ /,"",$3);print $3}')";)~",
         uR"~(echo "GPU_SMI_DRIVER:$(echo "$_smiq" | awk -F, '{gsub(/ /,"",$4);print $4}')";)~",
         uR"~(else)~",
         uR"~(echo "GPU_SMI_OK:0";)~",
         uR"~(fi;)~",
         uR"~(if command -v kubectl >/dev/null 2>&1; then)~",
         uR"~(echo "GPU_K8S_ALLOC:$(kubectl get nodes -o json 2>/dev/null | grep -o '"nvidia.com/gpu":"[^"]*"' | head -1 | sed 's/.*:"//' | tr -d '"')";)~",
         uR"~(fi;)~",
         uR"~(echo "UPTIME:$(uptime -p 2>/dev/null || uptime 2>/dev/null | sed 's/.*up //' | cut -d, -f1-2)";)~",
         uR"~(echo "LOAD_AVG:$(awk '{print $1" "$2" "$3}' /proc/loadavg 2>/dev/null)";)~",
         uR"~(echo "TOP_PROCS:$(ps aux --sort=-%cpu 2>/dev/null | awk 'NR>1 && NR<=6{n=$11;sub(/.*\//,"",n);printf "%s|%.1f;",n,$3}')"; elif [ "$_OS" = "Darwin" ]; then)~",
         uR"~(echo "CPU_USAGE_PCT:";)~",
         uR"~(_ram_total=$(sysctl -n hw.memsize 2>/dev/null | awk '{printf "%d",$1/1024}');)~",
         uR"~(echo "RAM_TOTAL_KB:$_ram_total";)~",
         uR"~(_vm=$(vm_stat 2>/dev/null);)~",
         uR"~(_psize=$(echo "$_vm" | awk '/page size/{for(i=1;i<=NF;i++){if($i~/^[0-9]+$/){print $i+0;exit}}}');)~",
         uR"~([ -z "$_psize" ] && _psize=4096;)~",
         uR"~(_pfree=$(echo "$_vm" | awk '/Pages free/{gsub(/[^0-9]/,"",$NF);print $NF+0}');)~",
         uR"~(_pspec=$(echo "$_vm" | awk '/Pages speculative/{gsub(/[^0-9]/,"",$NF);print $NF+0}');)~",
         uR"~(_avail=$(( (_pfree + _pspec) * _psize / 1024 ));)~",
         uR"~(echo "RAM_AVAIL_KB:$_avail";)~",
         uR"~(df -k / 2>/dev/null | awk 'NR==2{print "DISK_ROOT_TOTAL_KB:"$2; print "DISK_ROOT_USED_KB:"$3; print "DISK_ROOT_AVAIL_KB:"$4}';)~",
         uR"~(echo "DISK_PHYS_COUNT:0";)~",
         uR"~(echo "DISK_CONTAINER_COUNT:0";)~",
         uR"~(echo "GPU_SMI_OK:0";)~",
         uR"~(echo "UPTIME:$(uptime 2>/dev/null | sed 's/.*up //' | cut -d, -f1-2)";)~",
         uR"~(echo "LOAD_AVG:$(sysctl -n vm.loadavg 2>/dev/null | tr -d '{}' | awk '{print $1, $2, $3}')";)~",
         uR"~(echo "TOP_PROCS:$(ps aux -r 2>/dev/null | awk 'NR>1 && NR<=6{n=$11;sub(/.*\//,"",n);printf "%s|%.1f;",n,$3}')"; else)~",
         uR"~(echo "CPU_USAGE_PCT:"; echo "RAM_TOTAL_KB:"; echo "RAM_AVAIL_KB:";)~",
         uR"~(echo "DISK_ROOT_TOTAL_KB:"; echo "DISK_ROOT_USED_KB:"; echo "DISK_ROOT_AVAIL_KB:";)~",
         uR"~(echo "DISK_PHYS_COUNT:0"; echo "DISK_CONTAINER_COUNT:0";)~",
         uR"~(echo "GPU_SMI_OK:0";)~",
         uR"~(echo "UPTIME:"; echo "LOAD_AVG:"; echo "TOP_PROCS:"; fi)~"},
        QStringLiteral(" "));
    // GPU_SMI_OK tells that nvidia-smi was found, not that its query answered; the four figures
    // after it are cut from one query, for the first GPU listed. TOP_PROCS holds up to five
    // processes as "name|cpu;" with the path removed, as in "python3|12.5;". On macOS, CPU use is
    // left empty and available memory is free plus speculative pages: 120000 pages of 16384 bytes
    // give 1920000 KB.
    return script;
}

// A marker line precedes each command, and ";" runs the next command whether or not the last one
// succeeded, so a missing tool leaves an empty section and the end marker still comes. "head -11"
// keeps the column header and ten processes. mpstat measures for one second, which the whole run
// has to wait for.
const QString &drilldownCpu()
{
    static const QString script =
        joined({uR"~(echo "__DD__CPU_INFO")~", uR"~(lscpu 2>/dev/null | head -30)~", uR"~(echo "__DD__CPU_LOAD")~",
                uR"~(cat /proc/loadavg 2>/dev/null)~", uR"~(echo "__DD__CPU_PRESSURE")~",
                uR"~(cat /proc/pressure/cpu 2>/dev/null)~", uR"~(echo "__DD__CPU_PROCS")~",
                uR"~(ps aux --sort=-%cpu 2>/dev/null | head -11)~", uR"~(echo "__DD__CPU_MPSTAT")~",
                uR"~(mpstat -P ALL 1 1 2>/dev/null | grep -v '^$' | tail -n +3 | head -24)~", uR"~(echo "__DD__END")~"},
               QStringLiteral("; "));
    return script;
}

// In the DIMM section, awk prints the listed fields only between a "Memory Device" line and the
// next blank line, so the same field names elsewhere in the dmidecode output stay out. dmidecode
// normally needs root; for other logins the section is usually empty.
const QString &drilldownRam()
{
    static const QString script = joined(
        {uR"~(echo "__DD__RAM_FREE")~", uR"~(free -m 2>/dev/null)~", uR"~(echo "__DD__RAM_MEMINFO")~",
         uR"~(grep -E 'MemTotal|MemFree|MemAvailable|Buffers|^Cached:|SwapTotal|SwapFree|HugePages_Total|Hugepagesize|Committed_AS|Dirty:|Writeback:' /proc/meminfo 2>/dev/null)~",
         uR"~(echo "__DD__RAM_PROCS")~", uR"~(ps aux --sort=-%mem 2>/dev/null | head -11)~", uR"~(echo "__DD__RAM_DIMM")~",
         uR"~(dmidecode -t memory 2>/dev/null | awk '/Memory Device/{p=1} p && /^[[:space:]]+(Size|Speed|Manufacturer|Part Number|Type|Locator|Form Factor):/{print} /^[[:space:]]*$/{p=0}' | head -60)~",
         uR"~(echo "__DD__RAM_NUMA")~", uR"~(numactl --hardware 2>/dev/null | head -20)~", uR"~(echo "__DD__END")~"},
        QStringLiteral("; "));
    return script;
}

// Both df calls first ask for the filesystem type and fall back to plain -Pk where that fails, so
// the rows may or may not have a type column. The parentheses around the second pair make "head
// -25" apply to whichever of the two answered. The single iostat report covers the time since
// boot, not the current moment.
const QString &drilldownDisk()
{
    static const QString script = joined(
        {uR"~(echo "__DD__DISK_ROOT")~", uR"~(df -PkT / 2>/dev/null || df -Pk / 2>/dev/null)~", uR"~(echo "__DD__DISK_MOUNTS")~",
         uR"~((df -PkT -x tmpfs -x devtmpfs -x squashfs 2>/dev/null || df -Pk -x tmpfs -x devtmpfs -x squashfs 2>/dev/null) | head -25)~", uR"~(echo "__DD__DISK_LSBLK")~",
         uR"~(lsblk -d -o NAME,SIZE,MODEL,TYPE,ROTA 2>/dev/null | head -20)~", uR"~(echo "__DD__DISK_RAID")~",
         uR"~(cat /proc/mdstat 2>/dev/null)~", uR"~(echo "__DD__DISK_IOSTAT")~",
         uR"~(iostat -x 1 1 2>/dev/null | grep -v '^$' | head -15)~", uR"~(echo "__DD__DISK_CTNR")~",
         uR"~(docker system df 2>/dev/null || echo "docker not available")~", uR"~(echo "__DD__END")~"},
        QStringLiteral("; "));
    return script;
}

// The backslash in "nvidia\.com/gpu" has to reach kubectl: without it the dot would be read as a
// step in the path instead of part of the resource name.
const QString &drilldownGpu()
{
    static const QString script = joined(
        {uR"~(echo "__DD__GPU_LSPCI")~", uR"~(lspci 2>/dev/null | grep -iE 'vga|3d|2d|display|nvidia|amd|radeon')~",
         uR"~(echo "__DD__GPU_SMI_CSV")~",
         uR"~(nvidia-smi --query-gpu=name,utilization.gpu,utilization.memory,memory.used,memory.total,temperature.gpu,power.draw,driver_version --format=csv,noheader,nounits 2>/dev/null)~",
         uR"~(echo "__DD__GPU_SMI")~", uR"~(nvidia-smi 2>/dev/null)~", uR"~(echo "__DD__GPU_SMI_PROCS")~",
         uR"~(nvidia-smi --query-compute-apps=pid,name,used_memory --format=csv,noheader 2>/dev/null)~",
         uR"~(echo "__DD__GPU_K8S")~",
         uR"~(kubectl get nodes -o custom-columns='NAME:.metadata.name,GPU:.status.allocatable.nvidia\.com/gpu' --no-headers 2>/dev/null)~",
         uR"~(echo "__DD__END")~"},
        QStringLiteral("; "));
    return script;
}

// The loops are spread over several fragments joined with "; ", so "do" must share a fragment with
// the command after it: "do;" is a syntax error. The kernel gives thousandths of a degree, and the
// whole-number division drops the rest: 47250 prints as 47°C. A pattern that matches no file stays
// as literal text; the empty-value test and the "-f" test skip it.
const QString &drilldownThermals()
{
    static const QString script = joined(
        {uR"~(echo "__DD__THERM_SENSORS")~", uR"~(sensors 2>/dev/null)~", uR"~(echo "__DD__THERM_ZONES")~",
         uR"~(for f in /sys/class/thermal/thermal_zone*/temp)~", uR"~(do z=$(dirname "$f" | xargs basename))~",
         uR"~(t=$(cat "$f" 2>/dev/null))~", uR"~([ -n "$t" ] && echo "$z: $((t/1000))°C")~", uR"~(done 2>/dev/null)~",
         uR"~(echo "__DD__THERM_HWMON")~", uR"~(for d in /sys/class/hwmon/hwmon*)~", uR"~(do n=$(cat "$d/name" 2>/dev/null))~",
         uR"~(for f in "$d"/temp*_input)~",
         uR"~(do [ -f "$f" ] && v=$(cat "$f" 2>/dev/null) && echo "$n $(basename "$f"): $((v/1000))°C")~", uR"~(done)~",
         uR"~(done 2>/dev/null | head -20)~", uR"~(echo "__DD__THERM_NVIDIA")~",
         uR"~(nvidia-smi --query-gpu=index,name,temperature.gpu,fan.speed --format=csv,noheader 2>/dev/null)~",
         uR"~(echo "__DD__THERM_IPMI")~", uR"~(ipmitool sdr type Temperature 2>/dev/null | head -20)~", uR"~(echo "__DD__END")~"},
        QStringLiteral("; "));
    return script;
}

// diskUsage() starts with this same text, so a change here changes the scan too. The pipeline
// there relies on its output: a tab between size and path for awk, and human-readable sizes for
// "sort -rh".
const QString &diskUsageCommand()
{
    static const QString command = QStringLiteral("du -xhd1 /");
    return command;
}

// The first joined fragment begins with a space because it continues the du command line. "sort
// -rh" compares sizes by unit, so 1.5G comes before 900M, and the 20 largest are kept. "N/A" is
// printed whenever du ends with an error, for example because the directory does not exist.
const QString &diskUsage()
{
    // One filesystem only: a network mount under / never joins the scan, and "/" itself
    // (du's total of the run) is no entry.
    static const QString script = QStringLiteral("echo \"__DD__DU_TOP\"; ") + diskUsageCommand()
        + joined({uR"~( 2>/dev/null | awk -F'\t' '$2 != "/"' | sort -rh | head -20)~", uR"~(echo "__DD__DU_DOCKER")~",
                  uR"~(du -xsh /var/lib/docker 2>/dev/null || echo "N/A")~", uR"~(echo "__DD__DU_CONTAINERD")~",
                  uR"~(du -xsh /var/lib/containerd 2>/dev/null || echo "N/A")~", uR"~(echo "__DD__DU_KUBELET")~",
                  uR"~(du -xsh /var/lib/kubelet 2>/dev/null || echo "N/A")~", uR"~(echo "__DD__END")~"},
                 QStringLiteral("; "));
    return script;
}

// Expects the raw script; one that has already been through here would be wrapped in a second
// shell.
QString remoteCommand(const QString &script)
{
    QString quoted = script;
    // Inside single quotes the login shell expands nothing, so $ and backquotes reach sh
    // untouched, but a quote in the script would end the argument. Each one becomes '\'' (close, a
    // literal quote, open again): awk '{print $1}' turns into awk '\''{print $1}'\''.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // The variables are set through env because a "NAME=value command" prefix is not understood by
    // every login shell, csh among them.
    return QStringLiteral("env LC_ALL=C LANG=C sh -c '") + quoted + QLatin1Char('\'');
}

} // namespace obre::ProbeScripts
