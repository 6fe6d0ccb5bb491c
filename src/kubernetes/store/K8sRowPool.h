#pragma once

class QThreadPool;

namespace obre {

// A pool of one thread that makes the table rows of the pages a listing decodes and joins each
// page to its list, in the order the pages decoded. The rows are given up once the tables took
// what they show, while the decoded objects stay: made on the decode thread among them, a large
// list's rows left that thread's heap full of holes no trim gives back. Made in a heap of their
// own, they leave whole pages free, which a trim does give back. Never ends while the program
// runs; waited for when the application quits.
QThreadPool *k8sRowPool();

} // namespace obre
