#pragma once

#include <string>

// A reliability answer of three machines (one that never stopped), two workshops (one without machines) and two
// months, as the server writes it.
inline const std::string kReliabilityAnswer =
    R"({"period":{"from":"01.11.2026","to":"31.12.2026","hours":1464.0},)"
    R"("machines":[)"
    R"({"id":"7","name":"Станок 16К20","inventory":"ТС-1","workshop":"Цех №1","repairs":3,"unfinished":1,)"
    R"("downtime":100.0,"mttr":33.33,"mtbf":454.67,"availability":93.17},)"
    R"({"id":"3","name":"Пресс КД2126","inventory":"П-4","workshop":"Цех №1","repairs":2,"unfinished":0,)"
    R"("downtime":12.5,"mttr":6.25,"mtbf":725.75,"availability":99.15},)"
    R"({"id":"9","name":"Фрезерный 6Р82","inventory":"Ф-2","workshop":"Цех №1","repairs":0,"unfinished":0,)"
    R"("downtime":0,"mttr":null,"mtbf":null,"availability":100}],)"
    R"("workshops":[)"
    R"({"id":"2","name":"Цех №1","units":3,"repairs":5,"unfinished":1,"downtime":112.5,"mttr":22.5,)"
    R"("mtbf":855.9,"availability":97.44},)"
    R"({"id":"5","name":"Цех №2","units":0,"repairs":0,"unfinished":0,"downtime":0,"mttr":null,"mtbf":null,)"
    R"("availability":null}],)"
    R"("months":[)"
    R"({"month":"11.2026","repairs":2,"unfinished":0,"downtime":9.5,"mttr":4.75,"mtbf":1075.25,"availability":99.56},)"
    R"({"month":"12.2026","repairs":3,"unfinished":1,"downtime":103.0,"mttr":34.33,"mtbf":709.67,)"
    R"("availability":95.38}],)"
    R"("total":{"repairs":5,"unfinished":1,"downtime":112.5,"mttr":22.5,"mtbf":855.9,"availability":97.44},)"
    R"("success":true})";
