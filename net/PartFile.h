// A download's body on its way to disk: written under a temporary name beside
// the destination and renamed onto it only once complete, so the destination
// never holds a partial body, not even after the process was killed, and two
// downloads to the same destination never mix their bytes.
#pragma once

#include "platform/FileOutput.h"

#include <cstdint>
#include <string>

class CPartFile {
public:
    CPartFile() = default;
    CPartFile(const CPartFile&) = delete;
    CPartFile& operator=(const CPartFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~CPartFile();

    // Creates the temporary file for destination (UTF-8 path). A destination
    // that exists and is no regular file (a device, a pipe) is written
    // directly. False when nothing can be opened, as for a destination
    // without a file name.
    bool Create(const std::string& destination);
    plat::OutputFile File() const { return Output; }
    // Closes the file and puts it in place of the destination. Returns a
    // download result: DL_OK, DL_ERR_WRITE when the data did not reach the
    // disk, or DL_ERR_CREATE_FILE when the destination cannot be replaced.
    int32_t Commit();

    const std::string& TemporaryPath() const { return Temporary; }

private:
    std::string Destination;
    std::string Temporary;
    plat::OutputFile Output = plat::INVALID_OUTPUT;
};
