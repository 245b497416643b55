// SPDX-License-Identifier: MIT
#include "commands/csv_format.h"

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
    std::string text = CsvHeaderLine();
    for (int k = 1; k <= store.RecordCount(); ++k)
        AppendCsvLine(text, store.Record(k), decimalPoint);
    return text;
}

}  // namespace qalix
