// Answer handling for a large list answer: parse, normalise and fill records,
// beside a bare parse of the same bytes (the floor). The whole handling reads
// the records straight from the parsed document, as list screens do; the tree
// path (normalised map first, records from it) stays for comparison.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/AnswerReader.h"
#include "app/core/KVRUserModel.h"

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
