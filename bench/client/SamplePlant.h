/*
 * Two fixed lists of names, one of machine kinds and one of workshops, that the client's
 * benchmarks draw their sample plant from.
 */
#pragma once

// The machines and workshops of a plausible plant, shared by the client's benchmarks.
namespace bench {

// Eight kinds; being inline, the array has one definition shared by every file that includes the
// header.
inline const char* const kMachineKinds[] = {"Токарно-винторезный станок 16К20",
                                            "Вертикально-фрезерный станок 6Р12",
                                            "Радиально-сверлильный станок 2М55",
                                            "Пресс кривошипный КД2126",
                                            "Круглошлифовальный станок 3М151",
                                            "Компрессор ВП-20/8",
                                            "Кран-балка 5 т",
                                            "Электроэрозионный станок АРТА-120"};
// Four workshops; an index into it must stay below that count.
inline const char* const kWorkshops[] = {"Механический цех", "Инструментальный цех", "Сборочный цех", "Кузнечный цех"};

} // namespace bench
