#pragma once

namespace obre::test {

// A stand-in for kubectl port-forward (the Kubernetes test server has no port-forward
// endpoint): writes its arguments to $OBRE_STUB_ARGS and behaves as $OBRE_STUB_KUBECTL says:
// "listen" (prints where it forwards from, then echoes each connection), "chatty" (the same
// after 600 KB of connection lines), "fail" (kubectl's own error and exit 1), "exit0", or
// "hang" (never listens, ignores SIGTERM).
inline constexpr const char *kubectlStub = R"PY(#!/usr/bin/env python3
import os, signal, socket, sys, time
mode = os.environ.get("OBRE_STUB_KUBECTL", "listen")
if mode == "hang":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
with open(os.environ["OBRE_STUB_ARGS"], "a") as log:
    log.write(" ".join(sys.argv[1:]) + "\n")
local, remote = sys.argv[-1].split(":")
if mode == "fail":
    sys.stderr.write("error: unable to forward port because pod is not running. Current status=Pending\n")
    sys.exit(1)
if mode == "exit0":
    sys.exit(0)
if mode == "hang":
    while True:
        time.sleep(1)
server = socket.socket()
server.bind(("127.0.0.1", int(local)))
server.listen(8)
print("Forwarding from 127.0.0.1:%s -> %s" % (local, remote), flush=True)
print("Forwarding from [::1]:%s -> %s" % (local, remote), flush=True)
if mode == "chatty":
    for _ in range(20000):
        print("Handling connection for %s" % local)
    sys.stdout.flush()
while True:
    peer, _ = server.accept()
    print("Handling connection for %s" % local, flush=True)
    data = peer.recv(65536)
    while data:
        peer.sendall(data)
        data = peer.recv(65536)
    peer.close()
)PY";

} // namespace obre::test
