// Answer handling for a large list answer: parse, normalise and fill records,
// beside a bare parse of the same bytes (the floor). The whole handling reads
// the records straight from the parsed document, as list screens do; the tree
// path (normalised map first, records from it) stays for comparison. A row
// repeating one key is read beside its own bare parse.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/AnswerReader.h"
#include "app/core/KVRUserModel.h"
#include "rental/KVRCouponModel.h"

namespace {

// 10,000 member-like entries, about 3 MB, with numbers and nulls to normalise.
const QByteArray& listAnswer() {
    static const QByteArray bytes = [] {
        QJsonArray list;
        for (int i = 0; i < 10000; ++i) {
            QJsonObject o;
            // Twenty of the member's keys keep the whole answer near 3 MB.
            for (const char* k : {"handleState", "address", "areaCode", "areaLat", "areaLng", "areaName",
                                  "birthday", "city", "county", "email", "hobby", "idNumber", "idType",
                                  "imgDriver", "imgIdNumber", "integral", "memberCardNum", "memberCardId",
                                  "memberId", "memberLevel"})
                o.insert(k, QString::number(i % 997));
            o.insert("integral", i * 10);
            o.insert("areaLat", 30.0 + i * 1e-4);
            o.insert("qq", QJsonValue::Null);
            o.insert("extraKeyNoRecordHas", "x");
            list.append(o);
        }
        QJsonObject answer{{"state", 1}, {"msg", "查询成功"}, {"data", QJsonObject{{"list", list}}}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

// A coupon list whose one row repeats "Amount" 120,000 times (about 1.5 MB):
// a key both spellings of which fill one property, each of whose repeats once
// made the reader look through the whole row again.
const QByteArray& repeatedKeyAnswer() {
    static const QByteArray bytes = [] {
        QByteArray row;
        for (int i = 0; i < 120000; ++i)
            row += (i ? ",\"Amount\":\"" : "\"Amount\":\"") + QByteArray::number(i % 10) + '"';
        return R"({"state":1,"msg":"ok","data":{"list":[{)" + row + R"(,"type":"0"}]}})";
    }();
    return bytes;
}

void BM_RepeatedKeyRowBareParse(benchmark::State& state) {
    const QByteArray& bytes = repeatedKeyAnswer();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_RepeatedKeyRow(benchmark::State& state) {
    const QByteArray& bytes = repeatedKeyAnswer();
    for (auto _ : state) {
        QVariantMap head;
        std::vector<kvr::KVRCouponModel> records;
        kvr::AnswerReader::readList(bytes, &head, &records);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_BareParse(benchmark::State& state) {
    const QByteArray& bytes = listAnswer();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ParseNormaliseFill(benchmark::State& state) {
    const QByteArray& bytes = listAnswer();
    for (auto _ : state) {
        QVariantMap head;
        std::vector<kvr::KVRUserModel> records;
        kvr::AnswerReader::readList(bytes, &head, &records);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ParseNormaliseFillViaTree(benchmark::State& state) {
    const QByteArray& bytes = listAnswer();
    for (auto _ : state) {
        QVariant normalised;
        kvr::AnswerReader::read(bytes, &normalised);
        const QVariantMap answer = normalised.toMap();
        const QVariantList list = answer.value("data").toMap().value("list").toList();
        std::vector<kvr::KVRUserModel> records;
        records.reserve(list.size());
        for (const QVariant& v : list)
            records.emplace_back(v.toMap());
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNormaliseFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNormaliseFillViaTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedKeyRowBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedKeyRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
