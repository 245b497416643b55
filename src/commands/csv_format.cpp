// SPDX-License-Identifier: MIT
#include "commands/csv_format.h"

#include "commands/csv_line_writer.h"
#include "decoder/field_catalogue.h"
#include "decoder/number_text.h"
#include "decoder/reception_time.h"

namespace qalix {

std::string CsvHeaderLine(bool withReceptionTime)
{
    std::string line;
    if (withReceptionTime) {
        line += kReceptionTimeCaption;
        line += ';';
    }
    for (const FieldSpec& field : FieldCatalogue) {
        line += field.caption;
        line += ';';
    }
    line += "\r\n";
    return line;
}

void AppendCsvLine(std::string& out, const BeaconRecord& record, char decimalPoint, bool withReceptionTime)
{
    if (withReceptionTime) {
        if (record.receptionTime)
            out += ReceptionTimeText(*record.receptionTime);
        out += ';';
    }
    for (const auto& value : record.values) {
        if (value)
            AppendPatternText(out, *value, 2, decimalPoint);
        out += ';';
    }
    out += "\r\n";
}

std::string CsvText(const RecordStore& store, char decimalPoint)
{
    CsvLineWriter writer(decimalPoint);
    TextBuffer text;
    text.Append(CsvHeaderLine());
    std::string line;
    for (int k = 1; k <= store.RecordCount(); ++k) {
        const BeaconRecord& record = store.Record(k);
        if (record.frameLength > 0) {
            writer.AppendLine(text, record.FrameBytes(), record.receptionTime, false);
        } else {
            line.clear();
            AppendCsvLine(line, record, decimalPoint);
            text.Append(line);
        }
    }
    return std::string(text.View());
}

}  // namespace qalix
