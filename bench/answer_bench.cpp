// Answer handling for a large list answer: parse, normalise and fill records,
// beside a bare parse of the same bytes (the floor). The whole handling reads
// the records straight from the parsed document, as list screens do; the tree
// path (normalised map first, records from it) stays for comparison. A row
// repeating one key is read beside its own bare parse. The list screens' own
// answers (cars, the rentals, messages) are read as requestList reads them,
// each beside a bare parse of its bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AnswerReader.h"
#include "app/core/KVRUserModel.h"
#include "map/KVRCarModel.h"
#include "member/KVRMessageModel.h"
#include "rental/KVRCouponModel.h"
#include "rental/KVRMyCarModel.h"

namespace {

// 10,000 member-like entries, about 3 MB, with numbers and nulls to normalise.
const QByteArray& listAnswer() {
    static const QByteArray bytes = [] {
        QJsonArray list;
        for (int i = 0; i < 10000; ++i) {
            QJsonObject o;
            // Twenty of the member's keys keep the whole answer near 3 MB.
            for (const char* k :
                 {"handleState", "address",  "areaCode",      "areaLat",      "areaLng",  "areaName",   "birthday",
                  "city",        "county",   "email",         "hobby",        "idNumber", "idType",     "imgDriver",
                  "imgIdNumber", "integral", "memberCardNum", "memberCardId", "memberId", "memberLevel"})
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

// The list screens' answers, 5,000 rows each, shaped as kvr-server sends them:
// every value a text, some keys no record keeps.
QByteArray listOf(int rows, QJsonObject (*row)(int)) {
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(row(i));
    QJsonObject answer{{"state", 1}, {"msg", "操作成功"}, {"data", QJsonObject{{"list", list}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QJsonObject carRow(int i) {
    return {{"areaId", "320106"},
            {"cardNum", QString("8986%1").arg(32000000 + i, 12, 10, QChar('0'))},
            {"electricity", QString::number(5 + i % 96)},
            {"gprsId", QString("G%1").arg(i + 1, 6, 10, QChar('0'))},
            {"img", ""},
            {"mileage", QString::number(i % 250)},
            {"numberPlate", QString("苏A·G%1").arg(i, 5, 10, QChar('0'))},
            {"numberPlateColor", "绿"},
            {"pileId", ""},
            {"registerDate", "2016-06-01"},
            {"remark", ""},
            {"terminalCode", QString("T%1").arg(300000 + i, 7, 10, QChar('0'))},
            {"vehicleGroupId", "1"},
            {"vehicleModelsId", QString::number(1 + i % 3)},
            {"vin", QString("LKVRG16E%1").arg(i, 9, 10, QChar('0'))},
            {"baiduLat", QString::number(32.0 + i * 1e-5, 'f', 6)},
            {"baiduLng", QString::number(118.7 + i * 1e-5, 'f', 6)},
            {"address", QString("南京市鼓楼区中山北路%1号").arg(i % 400 * 2 + 1)},
            {"distance", QString::number(i % 9000)},
            {"reViewValue", "4.5"},
            {"state", QString::number(i % 7)}};
}

QJsonObject rentalRow(int i) {
    return {{"currentLat", QString::number(32.05 + i * 1e-5, 'f', 6)},
            {"currentLng", QString::number(118.79 + i * 1e-5, 'f', 6)},
            {"currentMileage", QString::number(i % 900) + ".8"},
            {"currentSOC", QString::number(i % 101)},
            {"numberPlate", QString("苏A·D%1").arg(i, 4, 10, QChar('0'))},
            {"rentNum", QString("R2016121700%1").arg(i, 5, 10, QChar('0'))},
            {"startStation", "鼓楼站"},
            {"startTime", "2026-12-17 08:15:00"},
            {"vin", QString("LKVRS16E%1").arg(i, 9, 10, QChar('0'))},
            {"startedAgo", "1h45m"}};
}

QJsonObject messageRow(int i) {
    return {
        {"id", QString::number(100 + i)},
        {"title", "还车成功"},
        {"content",
         QString("您租用的苏A·D%1已于鼓楼站还车，本次费用32.50元已从账户余额扣除。").arg(i % 10000, 4, 10, QChar('0'))},
        {"isRead", QString::number(i % 2)},
        {"type", "1"},
        {"createTime", QString("2026-12-16 18:%1:10").arg(i % 60, 2, 10, QChar('0'))}};
}

void BM_ListBareParse(benchmark::State& state, const QByteArray* bytes) {
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(*bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes->size());
}

// Exactly what DataService::requestList<Record> does with a body.
template <class Record>
void BM_ReadList(benchmark::State& state, const QByteArray* bytes) {
    for (auto _ : state) {
        QVariantMap head;
        std::vector<Record> records;
        kvr::AnswerReader::readList(*bytes, &head, &records);
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes->size());
}

template <class Record>
void registerList(const char* name, QJsonObject (*row)(int)) {
    static std::vector<std::unique_ptr<QByteArray>> answers;
    const QByteArray* bytes = answers.emplace_back(std::make_unique<QByteArray>(listOf(5000, row))).get();
    benchmark::RegisterBenchmark((std::string("BM_ListBareParse/") + name).c_str(), BM_ListBareParse, bytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_ReadList/") + name).c_str(), BM_ReadList<Record>, bytes)
        ->Unit(benchmark::kMillisecond);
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerList<kvr::KVRCarModel>("cars", carRow);
    registerList<kvr::KVRMyCarModel>("rentals", rentalRow);
    registerList<kvr::KVRMessageModel>("messages", messageRow);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
