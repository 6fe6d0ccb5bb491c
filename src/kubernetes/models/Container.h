/*
 * Models the parts of a pod as plain records whose members are mostly optional, so an absent key
 * stays distinct from zero, false or empty text. Every record pairs its members with their API
 * keys in a fields() tuple, and a member left out of that tuple is invisible to code that walks
 * it. A container nests its environment, ports, mounts and probes, while its status is a separate
 * record tied to it by name.
 */
#pragma once

#include "core/DigestText.h"
#include "kubernetes/models/ObjectMeta.h"

// The parts of a pod: containers with their ports, environment, mounts and probes; volumes;
// and the per-container status.
namespace obre::kube {

struct ContainerPort {
    std::optional<qint64> containerPort;
    std::optional<QString> name;
    // The API takes an absent protocol as TCP; here it stays absent.
    std::optional<QString> protocol;

    static constexpr auto fields()
    {
        using T = ContainerPort;
        return std::tuple{field("containerPort", &T::containerPort), field("name", &T::name),
                          field("protocol", &T::protocol)};
    }
};

// A variable whose value is drawn from another object reads with `value` absent.
struct EnvVar {
    QString name;
    std::optional<QString> value;

    static constexpr auto fields() { return std::tuple{field("name", &EnvVar::name), field("value", &EnvVar::value)}; }
};

struct VolumeMount {
    std::optional<QString> name;
    std::optional<QString> mountPath;
    // Absent means the mount is writable, the same as false.
    std::optional<bool> readOnly;

    static constexpr auto fields()
    {
        using T = VolumeMount;
        return std::tuple{field("name", &T::name), field("mountPath", &T::mountPath), field("readOnly", &T::readOnly)};
    }
};

// Timing only; the check itself is not kept.
struct Probe {
    // Nothing here fills in the API's defaults, such as a period of 10 seconds, so an absent
    // number must not be read as 0.
    std::optional<qint64> initialDelaySeconds;
    std::optional<qint64> periodSeconds;
    std::optional<qint64> failureThreshold;

    static constexpr auto fields()
    {
        using T = Probe;
        return std::tuple{field("initialDelaySeconds", &T::initialDelaySeconds),
                          field("periodSeconds", &T::periodSeconds), field("failureThreshold", &T::failureThreshold)};
    }
};

// What most containers leave out.
struct ContainerSeldom {
    // In the API, command replaces the image's entrypoint and args replaces its default arguments,
    // so absent means the image decides.
    std::optional<QStringList> command;
    std::optional<QStringList> args;
    // These two probes sit here while the readiness probe stays in Container, so code that handles
    // all three has to look in both places.
    SharedRecord<Probe> livenessProbe;
    SharedRecord<Probe> startupProbe;

    static constexpr auto fields()
    {
        using T = ContainerSeldom;
        return std::tuple{field("command", &T::command), field("args", &T::args),
                          field("livenessProbe", &T::livenessProbe), field("startupProbe", &T::startupProbe)};
    }
};

// Identified among its pod's containers by its name.
struct Container {
    // Not optional, unlike the members below, because id() hands out a reference to it.
    QString name;
    std::optional<QString> image;
    std::optional<QList<EnvVar>> env;
    std::optional<QList<ContainerPort>> ports;
    // Behind a pointer that the containers of one template share, as most of a list's do.
    SharedRecord<ResourceRequirements> resources;
    std::optional<QList<VolumeMount>> volumeMounts;
    SharedRecord<Probe> readinessProbe;
    SharedRecord<ContainerSeldom> seldom;

    // The reference is good only while this container lives. Two pods may hold containers of the
    // same name, so a key that spans pods needs the pod's id as well.
    const QString &id() const { return name; }

    static constexpr auto fields()
    {
        using T = Container;
        // The seldom part is listed without a key of its own, since the API keeps command, args
        // and the two probes directly in the container object. A member moved between the two
        // records therefore keeps its key.
        return std::tuple{field("name", &T::name),
                          json::repeatedText("image", &T::image),
                          field("env", &T::env),
                          field("ports", &T::ports),
                          field("resources", &T::resources),
                          field("volumeMounts", &T::volumeMounts),
                          field("readinessProbe", &T::readinessProbe),
                          json::sideFields(&T::seldom)};
    }
};

struct VolumeConfigMapSource {
    std::optional<QString> name;
    static constexpr auto fields() { return std::tuple{field("name", &VolumeConfigMapSource::name)}; }
};
struct VolumeSecretSource {
    // The API names this key secretName, where a config map source uses plain name.
    std::optional<QString> secretName;
    static constexpr auto fields() { return std::tuple{field("secretName", &VolumeSecretSource::secretName)}; }
};
struct VolumeEmptyDirSource {
    // "Memory" asks for a RAM-backed directory; absent or empty text means the node's default
    // storage.
    std::optional<QString> medium;
    static constexpr auto fields() { return std::tuple{field("medium", &VolumeEmptyDirSource::medium)}; }
};
struct VolumeHostPathSource {
    std::optional<QString> path;
    static constexpr auto fields() { return std::tuple{field("path", &VolumeHostPathSource::path)}; }
};
struct VolumePVCSource {
    // The claim is looked up in the pod's own namespace, so the name alone identifies it.
    std::optional<QString> claimName;
    static constexpr auto fields() { return std::tuple{field("claimName", &VolumePVCSource::claimName)}; }
};
struct VolumeProjectedSource {
    // Permission bits as a plain number: JSON has no octal, so mode 0644 arrives as 420 and must
    // be formatted in base 8 to look familiar.
    std::optional<qint64> defaultMode;
    static constexpr auto fields() { return std::tuple{field("defaultMode", &VolumeProjectedSource::defaultMode)}; }
};
struct VolumeNFSSource {
    std::optional<QString> server;
    std::optional<QString> path;
    static constexpr auto fields()
    {
        return std::tuple{field("server", &VolumeNFSSource::server), field("path", &VolumeNFSSource::path)};
    }
};

// Which source is present tells the kind; other kinds read with the name alone.
struct Volume {
    std::optional<QString> name;
    // The API allows one source per volume. Several of these records have a single optional
    // member, so test whether the record is present rather than whether its member is: an emptyDir
    // without a medium is still an emptyDir.
    std::optional<VolumeConfigMapSource> configMap;
    std::optional<VolumeSecretSource> secret;
    std::optional<VolumeEmptyDirSource> emptyDir;
    std::optional<VolumeHostPathSource> hostPath;
    std::optional<VolumePVCSource> persistentVolumeClaim;
    std::optional<VolumeProjectedSource> projected;
    std::optional<VolumeNFSSource> nfs;

    static constexpr auto fields()
    {
        using T = Volume;
        return std::tuple{field("name", &T::name),           field("configMap", &T::configMap),
                          field("secret", &T::secret),       field("emptyDir", &T::emptyDir),
                          field("hostPath", &T::hostPath),   field("persistentVolumeClaim", &T::persistentVolumeClaim),
                          field("projected", &T::projected), field("nfs", &T::nfs)};
    }
};

struct ContainerStateRunning {
    // Kept as the text sent, so an age or duration needs parsing first.
    std::optional<QString> startedAt;
    static constexpr auto fields() { return std::tuple{field("startedAt", &ContainerStateRunning::startedAt)}; }
};
struct ContainerStateWaiting {
    // A short word such as "CrashLoopBackOff" or "ImagePullBackOff"; the longer explanation is in
    // message.
    std::optional<QString> reason;
    std::optional<QString> message;
    static constexpr auto fields()
    {
        return std::tuple{field("reason", &ContainerStateWaiting::reason),
                          field("message", &ContainerStateWaiting::message)};
    }
};
struct ContainerStateTerminated {
    std::optional<QString> reason;
    std::optional<QString> message;
    // 0 is a successful exit, so an absent code must not be defaulted to 0.
    std::optional<qint64> exitCode;
    std::optional<QString> finishedAt;
    static constexpr auto fields()
    {
        using T = ContainerStateTerminated;
        return std::tuple{field("reason", &T::reason), field("message", &T::message), field("exitCode", &T::exitCode),
                          field("finishedAt", &T::finishedAt)};
    }
};

// The API sets one of the three; readers test them one by one.
struct ContainerState {
    std::optional<ContainerStateRunning> running;
    SharedRecord<ContainerStateWaiting> waiting;
    SharedRecord<ContainerStateTerminated> terminated;
    static constexpr auto fields()
    {
        using T = ContainerState;
        return std::tuple{field("running", &T::running), field("waiting", &T::waiting),
                          field("terminated", &T::terminated)};
    }
};

struct ContainerStatus {
    // Match a status to its container by this name, not by position, as the two lists need not be
    // in the same order.
    std::optional<QString> name;
    std::optional<QString> image;
    std::optional<DigestText> imageID;
    SharedRecord<ContainerState> state;
    // The state before the latest restart. While a crashing container waits to be started again,
    // state says waiting and the exit code of the crash is found here under terminated.
    SharedRecord<ContainerState> lastState;
    std::optional<qint64> restartCount;
    // The flags side by side, where apart each would take a word of padding.
    std::optional<bool> ready;
    // Stays false until the startup probe has passed; without such a probe it turns true once the
    // container runs.
    std::optional<bool> started;

    static constexpr auto fields()
    {
        using T = ContainerStatus;
        // The tuple's order differs from that of the members, which are arranged for size; key and
        // member are paired explicitly, so neither order depends on the other.
        return std::tuple{
            field("name", &T::name),           field("ready", &T::ready),     field("restartCount", &T::restartCount),
            json::repeatedText("image", &T::image), json::digestText("imageID", &T::imageID),
            field("state", &T::state),
            field("lastState", &T::lastState), field("started", &T::started)};
    }
};

} // namespace obre::kube
