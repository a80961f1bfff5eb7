#pragma once

// Small GED files for the spreadsheet export's tests.

#include <string>

namespace quarnel::test {

// Three individuals. Anna has birth data only, Karl christening and death
// data, an occupation and a bare "1 NOTE" and "1 SOUR" (which end the text
// export with error 5 and are ignored by the spreadsheet export).
inline const std::string ThreeIndividuals = "0 HEAD\n"
                                            "1 CHAR UTF-8\n"
                                            "0 @I1@ INDI\n"
                                            "1 NAME Anna /Schmidt/\n"
                                            "1 SEX F\n"
                                            "1 BIRT\n"
                                            "2 DATE 3 MAR 1850\n"
                                            "2 PLAC Köln\n"
                                            "1 FAMS @F2@\n"
                                            "0 @I2@ INDI\n"
                                            "1 NAME Karl /Meier/\n"
                                            "1 SEX M\n"
                                            "1 CHR\n"
                                            "2 DATE 1850\n"
                                            "2 PLAC Bonn\n"
                                            "1 DEAT\n"
                                            "2 DATE 12 JAN 1901\n"
                                            "2 PLAC Bonn\n"
                                            "1 OCCU Kaufmann\n"
                                            "1 NOTE\n"
                                            "1 SOUR\n"
                                            "0 @I3@ INDI\n"
                                            "1 NAME Maria /Huber/\n"
                                            "1 SEX F\n"
                                            "1 BIRT\n"
                                            "2 DATE 1 APR 1880\n"
                                            "2 PLAC Rom\n"
                                            "1 FAMS @F2@\n"
                                            "0 @F2@ FAM\n"
                                            "1 HUSB @I2@\n"
                                            "0 TRLR\n";

// A file without any individual.
inline const std::string NoIndividual = "0 HEAD\n"
                                        "1 CHAR UTF-8\n"
                                        "0 @F1@ FAM\n"
                                        "0 TRLR\n";

} // namespace quarnel::test
