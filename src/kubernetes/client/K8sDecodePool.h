#pragma once

class QThreadPool;

namespace obre {

// A pool of one thread that decodes the objects a cluster lists and its watches' events. The heap
// gives each thread memory of its own: an object decoded on one worker and replaced by an
// event decoded on another leaves its memory where nothing allocates any more, scattered among
// the objects still held, while the other worker's heap grows by the replacement. Decoded on
// one thread, a replacement takes the room its predecessors left. Never ends while the program
// runs; waited for when the application quits.
QThreadPool *k8sDecodePool();

} // namespace obre
