// Runs one download the way a worker does and nothing else, so a test can
// kill a process in the middle of a transfer:
//   net_transfer_child URL DESTINATION
#include "net/DownloadWorker.h"

#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string url = argv[1];
    const std::string destination = argv[2];
    DownloadTask task;
    task.Url = std::wstring(url.begin(), url.end());
    task.FilePath = std::wstring(destination.begin(), destination.end());
    CDownloadWorker worker(nullptr);
    worker.Holder.StopFlag = 0;
    worker.ProcessTask(DownloadTask::MakeQueuedCopy(task));
    return 0;
}
