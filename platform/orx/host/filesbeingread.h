// The files this process reads features from.  A file being read is never
// written over: a recorder or dump aimed at it is refused.
#pragma once

#include <string>

namespace orxhost {

// Holds a file as being read for its life.
class FileBeingRead {
public:
    explicit FileBeingRead(std::string path);
    ~FileBeingRead();
    FileBeingRead(const FileBeingRead&) = delete;
    FileBeingRead& operator=(const FileBeingRead&) = delete;

private:
    std::string path_;
};

// Whether the path is, by file identity, a file being read.
bool isFileBeingRead(const std::string& path);

}  // namespace orxhost
