#pragma once
#include <QString>
#include <QtGlobal>

// A nearly full disk for the embedded engine: while an object lives, every
// SQLite file opened under `folder` (the database, its log and journal) shares
// a budget of bytes, and a write that would grow them past it fails as a full
// disk does. Connections opened while it lives must be closed before it goes.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // What the files take now, and room for `bytes` more.
    qint64 used() const;
    void setFree(qint64 bytes);
};
