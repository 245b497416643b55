// SPDX-License-Identifier: MIT
#include "commands/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qalix {

namespace {

std::string Message(const char* what, const std::string& path, const QString& reason)
{
    return std::string(what) + path + ": " + reason.toStdString();
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : path_(path), file_(std::make_unique<QSaveFile>(QFile::decodeName(QByteArray::fromStdString(path))))
{
}

AtomicFileWriter::~AtomicFileWriter() = default;

std::string AtomicFileWriter::Open()
{
    if (QFileInfo(file_->fileName()).isDir())
        return "Cannot open " + path_ + " for writing: Is a directory";
    if (!file_->open(QIODevice::WriteOnly))
        return "Cannot open " + path_ + " for writing: " + file_->errorString().toStdString();
    return {};
}

std::string AtomicFileWriter::Write(std::string_view bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    if (file_->write(bytes.data(), size) != size)
        return Message("Cannot write ", path_, file_->errorString());
    return {};
}

std::string AtomicFileWriter::Commit()
{
    if (!file_->commit())  // the old file stays as it was
        return Message("Cannot save ", path_, file_->errorString());
    return {};
}

std::string SaveFile(const std::string& path, std::string_view bytes)
{
    AtomicFileWriter writer(path);
    std::string error = writer.Open();
    if (error.empty())
        error = writer.Write(bytes);
    if (error.empty())
        error = writer.Commit();
    return error;
}

}  // namespace qalix
